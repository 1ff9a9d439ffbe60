-- A message with one button, opened by DisplayDialog{'scripts/ok.lua', body = ..., title = ...}:
-- the body and the title are string-table keys, or texts after "#"; an empty title leaves the
-- panel's head plain. The button, Enter and Escape close it.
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
            x = 36, y = 86, w = 408, h = 140,
            label = t.body or "#",
            font = { kTextFont, 19, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
            padding = 3,
        }),
        DialogButton("ok", "DIALOG_OK", 155, 234, { close = true, default = true, cancel = true }),
    }),
})
DoFitToChildren()
