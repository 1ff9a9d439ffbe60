-- The endless shift's choice of how busy it is, shared by the map's choice for a restaurant and
-- the player's diner's: each choice plays the current restaurant's endless level of that
-- difficulty; the dialog closes when the game returns, and "back" closes it without playing.
require("scripts/ui.lua")

-- Endless levels are numbered by difficulty: 0 easy, 1 medium, 2 hard.
local function Play(difficulty)
    SetCurrentLevel(difficulty)
    SetLevelMode(0)
    DoModal("scripts/loadcustomers.lua")
    DoModal("scripts/game.lua")
    AllowQuitCofirm(false)
    PlayMainMenuMusic()
    CloseWindow()
end

local function Choice(name, n, y)
    return Group({
        DialogButton(name, "difficulty_" .. name, 24, y, {
            command = function()
                Play(n)
            end,
        }),
        Text({
            name = name .. "desc",
            x = 204, y = y, w = 212, h = 53,
            label = "difficulty_" .. name .. "_desc",
            font = { kTextFont, 16, kCharcoal },
            flags = kHAlignLeft + kVAlignCenter,
            padding = 2,
        }),
    })
end

function MakeDifficultyDialog()
    MakeDialog({
        Bitmap({
            name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
        }),
        Bitmap({
            name = "difficultypanel",
            x = 180, y = 120,
            image = "images/difficulty_dialog.png",
            alpha = true,
            Text({
                name = "title",
                x = 0, y = 2, w = 440, h = 54,
                label = OutlinedLabel("difficulty_title", kDeepTerracotta, 2),
                font = { kTextFont, 28, kCream },
                flags = kHAlignCenter + kVAlignCenter,
            }),
            Choice("easy", 0, 70),
            Choice("medium", 1, 134),
            Choice("hard", 2, 198),
            SmallButton("back", "difficulty_cancel", 155, 268, { cancel = true, close = true }),
        }),
    })
end
