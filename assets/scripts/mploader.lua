-- The screen both copies show between the lobby and an online level: the loader agrees on the
-- version, the outfits and the restaurant with the other copy and then swaps this screen for
-- the game's. The status line says how far it got; "cancel" leaves the game; the chat opens
-- below and travels on to the game.
require("scripts/ui.lua")
require("scripts/multiplayer/chat.lua")

MakeDialog({
    Bitmap({ name = "room", image = "images/mainmenu_background.png" }),
    MPLoader({
        name = "mploader",
        x = 160, y = 80, w = 480, h = 320,
        Bitmap({ name = "panel", image = "images/dialog_panel.png", alpha = true }),
        Text({
            name = "title",
            x = 0, y = 2, w = 480, h = 64,
            label = OutlinedLabel("MPINTRO_TITLE", kDeepTerracotta, 2),
            font = { kTextFont, 30, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "mploadtext",
            x = 36, y = 86, w = 408, h = 120,
            label = "#",
            font = { kTextFont, 22, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        SmallButton("cancel", "mplobby_cancel", 175, 236, {
            cancel = true,
            command = function()
                CancelMPGameLoader()
                CloseAllWindows()
            end,
        }),
    }),
})
MakeChatWindow()
