-- The walk-through of the stone-age diner's first level: one step per thing to learn, in the
-- order the first party needs it. Each step names the action that completes it (and the
-- table or station it must concern, -1 any), where its text box and arrows stand on the
-- 800 x 600 floor, and its text key in the string sheet. The first table built is table 0,
-- shown to the player as table 1.
--
-- The boxes stand right of the tables, below the dish cart: clear of both tables, the line,
-- the counter and the places the waitress walks to. The arrows keep off the waitress and off
-- the hearts over the parties' heads: the party at the door is pointed at from its right, the
-- first table from below. Rotations are in radians; 0 points down.
local boxX, boxY = 634, 415
local down, up, left = 0, 3.14159265, 1.57079633

local door = { x = 166, y = 226, rot = left }    -- right of the party at the door
local table1 = { x = 417, y = 376, rot = up }    -- below the first table
local wheel = { x = 292, y = 58, rot = down }    -- above the order wheel
local tray = { x = 430, y = 74, rot = down }     -- above the first food station
local cart = { x = 748, y = 186, rot = down }    -- above the dish cart

local function step(action, id, text, arrow)
    local s = { action = action, actionID = id, textName = text, mX = boxX, mY = boxY,
                gameMode = 0 }
    if arrow then
        s.arrow1X = arrow.x
        s.arrow1Y = arrow.y
        s.arrow1Rot = arrow.rot
    end
    return s
end

-- Before the first party comes there is nothing to point at: the first step waits for it
-- without a box.
local function waitForParty()
    return { action = 0, actionID = -1, textName = "tutorial_arrive", mX = -1, mY = -1,
             gameMode = 0 }
end

tutorial = {
    waitForParty(),                                  -- a party arrives
    step(14, -1, "tutorial_arrive", door),           -- it waits at the door (2 s)
    step(1, -1, "tutorial_pickup", door),            -- pick it up
    step(2, 0, "tutorial_seat", table1),             -- seat it at table 1
    step(3, -1, "tutorial_menu", nil),               -- it reads the menu
    step(9, 0, "tutorial_order", table1),            -- take the order
    step(4, -1, "tutorial_ticket", wheel),           -- the order wheel
    step(5, -1, "tutorial_cooking", nil),            -- the dish is cooked
    step(6, -1, "tutorial_pickupfood", tray),        -- pick the dish up
    step(10, 0, "tutorial_serve", table1),           -- serve it
    step(7, -1, "tutorial_eating", nil),             -- they eat, then want the check
    step(11, 0, "tutorial_check", table1),           -- collect the check
    step(12, 0, "tutorial_clear", table1),           -- clear the table
    step(8, -1, "tutorial_dishes", cart),            -- the dishes to the cart
}
