-- The walk-through of the stone-age diner's first level: one step per thing to learn, in the
-- order the first party needs it. Each step names the action that completes it (and the
-- table or station it must concern, -1 any), where its text box and arrows stand on the
-- 800 x 600 floor, and its text key in the string sheet; the boxes keep off the first table,
-- where the party being taught sits. The first table built is table 0, shown to the player
-- as table 1. Rotations are 0: the arrow points down at its target.
local queue = { x = 78, y = 148 }       -- above the head of the party at the door
local table1 = { x = 417, y = 214 }     -- above the first table
local wheel = { x = 292, y = 58 }       -- above the order wheel
local tray = { x = 430, y = 74 }        -- above the first food station
local cart = { x = 748, y = 186 }       -- above the dish cart

local function step(action, id, text, boxX, boxY, arrow)
    local s = { action = action, actionID = id, textName = text, mX = boxX, mY = boxY,
                gameMode = 0 }
    if arrow then
        s.arrow1X = arrow.x
        s.arrow1Y = arrow.y
        s.arrow1Rot = 0
    end
    return s
end

tutorial = {
    step(0, -1, "tutorial_arrive", 330, 430, queue),        -- a party arrives
    step(1, -1, "tutorial_pickup", 330, 430, queue),        -- pick it up
    step(2, 0, "tutorial_seat", 600, 430, table1),          -- seat it at table 1
    step(3, -1, "tutorial_menu", 600, 430, nil),            -- it reads the menu
    step(9, 0, "tutorial_order", 600, 430, table1),         -- take the order
    step(4, -1, "tutorial_ticket", 600, 430, wheel),        -- the order wheel
    step(5, -1, "tutorial_cooking", 600, 430, nil),         -- the dish is cooked
    step(6, -1, "tutorial_pickupfood", 600, 430, tray),     -- pick the dish up
    step(10, 0, "tutorial_serve", 600, 430, table1),        -- serve it
    step(7, -1, "tutorial_eating", 600, 430, nil),          -- they eat, then want the check
    step(11, 0, "tutorial_check", 600, 430, table1),        -- collect the check
    step(12, 0, "tutorial_clear", 600, 430, table1),        -- clear the table
    step(8, -1, "tutorial_dishes", 600, 430, cart),         -- the dishes to the cart
}
