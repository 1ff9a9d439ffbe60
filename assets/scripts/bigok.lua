-- A longer message with one button, opened by DisplayDialog{'scripts/bigok.lua', body = ...,
-- title = ...}: the wardrobe's first-visit tip. The button, Enter and Escape close it.
require("scripts/ui.lua")

local t = gDialogTable or {}
local title = t.title or ""

MakeDialog({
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
            label = title == "" and "#" or title,
            font = { kTextFont, 30, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "body",
            x = 30, y = 70, w = 420, h = 160,
            label = t.body or "#",
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
            padding = 3,
        }),
        DialogButton("ok", "DIALOG_OK", 155, 234, { close = true, default = true, cancel = true }),
    }),
})
DoFitToChildren()
