-- A question with two answers, opened by DisplayDialog{'scripts/yesno.lua', body = ...,
-- title = ...} (string-table keys, or texts after "#"): true for "yes"; anything else (a
-- closing button answers with its name) for "no", Escape and closing.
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
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
            padding = 3,
        }),
        DialogButton("yes", "yesno_yes", 60, 234, {
            command = function()
                CloseWindow(true)
            end,
        }),
        DialogButton("no", "yesno_no", 250, 234, { close = true, default = true, cancel = true }),
    }),
})
DoFitToChildren()
