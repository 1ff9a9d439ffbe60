-- A text the player types for their diner, opened by MyDinerEnterTextDialog(text) with the
-- offered text in the field, replaced by what the player types. OK closes with { text = ... }
-- (the offered text when nothing or only blanks were typed); Cancel and Escape close with
-- nothing.
require("scripts/ui.lua")

local t = gDialogTable or {}
local offered = t.text or ""

local function Accept()
    local text = GetWindowText("mydinertextedit")
    if not string.find(text, "%S") then
        text = offered
    end
    CloseWindow({ text = text })
end

MakeDialog({
    name = "mydinerentertext",
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    Bitmap({
        name = "panel",
        x = 190, y = 170,
        image = "images/nameentry_dialog.png",
        alpha = true,
        Text({
            name = "title",
            x = 0, y = 2, w = 420, h = 56,
            label = OutlinedLabel("md_nametitle", kDeepTerracotta, 2),
            font = { kTextFont, 28, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "prompt",
            x = 40, y = 62, w = 340, h = 30,
            label = "md_nameprompt",
            font = { kTextFont, 18, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        -- In the well of the dialog's picture, 12 pixels clear of its sides.
        TextEdit({
            name = "mydinertextedit",
            x = 52, y = 96, w = 316, h = 40,
            label = offered,
            -- The offered text goes at the first key or click, as a selected text would.
            clearinitial = true,
            length = 24,
            utf8 = true,
            font = { kTextFont, 24, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        SmallButton("mydinertextok", "md_nameok", 65, 160, { default = true, command = Accept }),
        SmallButton("mydinertextcancel", "md_namecancel", 225, 160, {
            cancel = true,
            command = function()
                CloseWindow()
            end,
        }),
    }),
})
DoFitToChildren()
SetFocus("mydinertextedit")
