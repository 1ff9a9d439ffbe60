-- How to play: a dialog over the dimmed menu; its button, Enter and Escape close it.
require("scripts/ui.lua")

MakeDialog({
    name = "howtoplay",
    -- An 8 x 8 veil drawn a hundred times larger covers the screen.
    Bitmap({ name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600 }),
    Bitmap({
        name = "panel",
        x = 160, y = 140,
        image = "images/dialog_panel.png",
        alpha = true,
        Text({
            name = "title",
            x = 0, y = 2, w = 480, h = 64,
            label = OutlinedLabel("HOWTO_TITLE", kDeepTerracotta, 2),
            font = { kTextFont, 30, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "body",
            x = 36, y = 86, w = 408, h = 140,
            label = "HOWTO_TEXT",
            font = { kTextFont, 19, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
            padding = 3,
        }),
        DialogButton("ok", "DIALOG_OK", 155, 234, { close = true, default = true, cancel = true }),
    }),
})
