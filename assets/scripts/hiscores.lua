-- The hiscore screen: the chalk board on the left holds the table's name between its arrows
-- and ten rows; the panels on the right hold what the view offers (the local view's notes and
-- buttons, the server view's category, rank and buttons). The game's window "hiscores" shows
-- and hides every part by name as the view changes; "back" closes the screen.
require("scripts/ui.lua")

local kChalk = Color(240, 236, 222)
local kRowsTop = 192
local kRowStep = 34

local function Chalk(name, label, x, y, w, h, size, flags)
    return Text({
        name = name,
        x = x, y = y, w = w, h = h,
        label = label,
        font = { kTextFont, size, kChalk },
        flags = flags or (kHAlignLeft + kVAlignCenter),
        padding = 2,
    })
end

-- Texts of the right panels: dark on their cream body, light on their teal heading.
local function Ink(name, label, x, y, w, h, size, colour)
    return Text({
        name = name,
        x = x, y = y, w = w, h = h,
        label = label,
        font = { kTextFont, size, colour or kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
        padding = 3,
    })
end

local function Square(name, glyph, x, y)
    return Button({
        name = name,
        x = x, y = y,
        graphics = {
            "images/square_" .. glyph .. "_normal.png",
            "images/square_" .. glyph .. "_pressed.png",
            "images/square_" .. glyph .. "_hover.png",
        },
        sound = "sounds/click.ogg",
        rolloversound = "sounds/hover.ogg",
    })
end

-- Row n of the board: its band, rank, online marker, name, score and level.
local function Row(n)
    local y = kRowsTop + (n - 1) * kRowStep
    return Group({
        Bitmap({ name = "row" .. n, x = 42, y = y, image = "images/hiscore_row.png", alpha = true }),
        Chalk(tostring(n), "#", 48, y, 44, 34, 18, kHAlignRight + kVAlignCenter),
        Bitmap({ name = "p1_" .. n, x = 98, y = y + 5, image = "images/online_marker.png",
                 alpha = true }),
        AutoFitText({
            name = "name" .. n,
            x = 126, y = y, w = 200, h = 34,
            label = "#",
            font = { kTextFont, 20, kChalk },
            flags = kHAlignLeft + kVAlignCenter,
        }),
        Chalk("score" .. n, "#", 330, y, 100, 34, 20, kHAlignRight + kVAlignCenter),
        Chalk("level" .. n, "#", 436, y, 56, 34, 18, kHAlignCenter + kVAlignCenter),
    })
end

local rows = {}
for n = 1, 10 do
    rows[n] = Row(n)
end

MakeDialog({
    HiscoreWindow({
        name = "hiscores",
        x = 0, y = 0, w = 800, h = 600,
        Bitmap({ name = "background", image = "images/hiscore_background.png" }),
        -- Which table the board shows: one of the three titles at a time.
        Chalk("local", "hiscore_local", 48, 114, 448, 30, 24, kHAlignCenter + kVAlignCenter),
        Chalk("global", "hiscore_global", 48, 114, 448, 30, 24, kHAlignCenter + kVAlignCenter),
        Chalk("topplayers", "hiscore_topplayers", 48, 114, 448, 30, 24,
              kHAlignCenter + kVAlignCenter),
        Square("gamemodeleft", "left", 48, 146),
        Chalk("gamemode", "#", 92, 146, 360, 40, 24, kHAlignCenter + kVAlignCenter),
        Square("gamemoderight", "right", 456, 146),
        Group(rows),

        -- The local view's panel: notes and the way online.
        Bitmap({ name = "rightpanel", x = 540, y = 96, image = "images/hiscore_panel_wide.png",
                 alpha = true }),
        Ink("info", "hiscore_info", 556, 158, 218, 56, 16),
        Ink("eligibleasterisk", "#*", 552, 214, 16, 50, 22),
        Ink("eligible", "hiscore_eligible", 568, 214, 206, 50, 16),
        DialogButton("view", "hiscore_view", 580, 270, {}),
        DialogButton("submit", "hiscore_submit", 580, 334, {}),
        DialogButton("moreinfo", "hiscore_moreinfo", 580, 398, {}),

        -- The server view's panel: the waiting text or the error, the category between its
        -- arrows, the outcome of a submission and the player's rank.
        Bitmap({ name = "rightpanelsmall", x = 540, y = 96,
                 image = "images/hiscore_panel_narrow.png", alpha = true }),
        Ink("server", "hiscore_server", 556, 160, 218, 70, 20),
        Ink("error", "#", 556, 160, 218, 72, 16),
        Square("categoryleft", "left", 548, 108),
        Ink("category", "#", 590, 108, 150, 40, 20, kCream),
        Square("categoryright", "right", 742, 108),
        Ink("congratulations", "hiscore_congratulations", 556, 162, 218, 40, 15),
        Ink("dnq", "hiscore_dnq", 556, 162, 218, 40, 15),
        Ink("yourrankglobalinfo", "hiscore_yourrankglobalinfo", 556, 162, 218, 40, 15),
        Ink("yourrank", "#", 556, 202, 218, 28, 15),
        Ink("rankvalue", "#", 556, 202, 218, 28, 15),
        DialogButton("viewlocal", "hiscore_viewlocal", 580, 234, {}),
        Square("scrollup", "up", 616, 304),
        Square("scrolldown", "down", 664, 304),

        DialogButton("back", "hiscore_back", 580, 530, {
            cancel = true,
            command = function() CloseWindow() end,
        }),
    }),
})
