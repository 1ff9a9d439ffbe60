-- The two-player lesson, played against the computer on "tutorial.xml": one step per thing a
-- two-player game adds, each naming the action that completes it (and the table it must
-- concern, -1 any), where its box and arrows stand on the 800 x 600 floor, and its text key.
-- Table numbers are the layout's build order from 0: 0 is the player's first table (shown as
-- table 1), 1 the rival's (shown as table 2), the only one the computer seats at here.
--
-- While the lesson runs the rival works only in steps that allow her kind of work (orders
-- and tickets in steps 9 and 4, food in 6 and 10, checks and clearing in 11, 12 and 8), and
-- only the player's own work completes the service steps. So her party is kept ahead of the
-- player's: the player waits for her ticket before taking an order, and for her party to
-- want the check before collecting one; the last step then finds both parties gone.
local boxX, boxY = 417, 445
local down, up, left = 0, 3.14159265, 1.57079633

local door = { x = 166, y = 226, rot = left }      -- right of the party at the door
local mine = { x = 243, y = 376, rot = up }        -- below the player's first table
local hers = { x = 591, y = 376, rot = up }        -- below the rival's first table
local wheel = { x = 292, y = 58, rot = down }      -- above the order wheel
local tray = { x = 430, y = 74, rot = down }       -- above the first food station
local cart = { x = 748, y = 186, rot = down }      -- above the dish cart

local function step(action, id, text, ...)
    local s = { action = action, actionID = id, textName = text, mX = boxX, mY = boxY,
                gameMode = 0 }
    for i, arrow in ipairs({ ... }) do
        s["arrow" .. i .. "X"] = arrow.x
        s["arrow" .. i .. "Y"] = arrow.y
        s["arrow" .. i .. "Rot"] = arrow.rot
    end
    return s
end

-- An arrival passes the moment the party comes: nothing to read, so no box.
local function arrival(text)
    return { action = 17, actionID = -1, textName = text, mX = -1, mY = -1, gameMode = 0 }
end

tutorial = {
    step(15, -1, "mptutorial_1"),                  -- the two waitresses (4 s)
    arrival("mptutorial_2"),                       -- one party comes
    step(1, -1, "mptutorial_2", door),             -- pick it up
    step(2, 0, "mptutorial_3", mine),              -- seat it at the player's table
    arrival("mptutorial_4"),                       -- the next party comes
    step(15, -1, "mptutorial_4", hers),            -- the rival's turn (4 s)
    step(18, -1, "mptutorial_4", hers),            -- she seats it at her table
    step(25, 1, "mptutorial_5", hers),             -- her table refuses the player: click it
    step(4, 1, "mptutorial_6", hers, wheel),       -- she takes her order to the wheel first
    step(9, 0, "mptutorial_7", mine),              -- the player takes the order
    step(4, -1, "mptutorial_8", wheel),            -- and hands it in (the wheel asks for any)
    step(6, 0, "mptutorial_9", tray),              -- the dish from the counter
    step(10, 0, "mptutorial_9", mine),             -- served
    step(7, 1, "mptutorial_10", hers),             -- her party wants the check first
    step(11, 0, "mptutorial_10", mine),            -- the player collects hers
    step(12, 0, "mptutorial_11", mine),            -- clears the table
    step(8, -1, "mptutorial_11", cart),            -- the dishes to the cart
    step(26, -1, "mptutorial_12"),                 -- the level may end
}
