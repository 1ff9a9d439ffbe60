-- The pause screen over the frozen game: "resume" (also Escape) plays on, "quit" leaves the
-- level for the screen that opened the game.
require("scripts/ui.lua")

-- The modal keeps the name it was opened under, "scripts/pause.lua".
MakeDialog({
    -- An 8 x 8 veil drawn a hundred times larger covers the screen.
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    Bitmap({
        name = "panel",
        x = 160, y = 140,
        image = "images/dialog_panel.png",
        alpha = true,
        Text({
            name = "title",
            x = 0, y = 2, w = 480, h = 64,
            label = OutlinedLabel("PAUSE_TITLE", kDeepTerracotta, 2),
            font = { kTextFont, 30, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "body",
            x = 36, y = 86, w = 408, h = 140,
            label = "PAUSE_TEXT",
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
            padding = 3,
        }),
        DialogButton("resume", "PAUSE_RESUME", 60, 234, {
            default = true,
            cancel = true,
            command = function()
                PauseGame(false)
                CloseWindow()
            end,
        }),
        DialogButton("quit", "PAUSE_QUIT", 250, 234, {
            command = function()
                QuitGame(true)
                PopModal("scripts/game.lua")
            end,
        }),
    }),
})
