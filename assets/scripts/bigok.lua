-- The large message with one button, for long texts such as the data-validation log and the
-- wardrobe's first-visit tip: DisplayDialog{'scripts/bigok.lua', body = ..., title = ...},
-- string-table keys or texts after "#". The button, Enter and Escape close it.
require("scripts/ui.lua")

local t = gDialogTable or {}
local title = t.title or ""

MakeDialog({
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    Bitmap({
        name = "panel",
        x = 190, y = 50,
        image = "images/player_dialog.png",
        alpha = true,
        Text({
            name = "title",
            x = 0, y = 2, w = 420, h = 56,
            label = title == "" and "#" or title,
            font = { kTextFont, 24, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "body",
            x = 28, y = 76, w = 364, h = 330,
            label = t.body or "#",
            font = { kTextFont, 16, kCharcoal },
            flags = kHAlignLeft + kVAlignTop,
            padding = 2,
        }),
        DialogButton("ok", "DIALOG_OK", 125, 420, { close = true, default = true, cancel = true }),
    }),
})
DoFitToChildren()
