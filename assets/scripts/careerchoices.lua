-- The career choices between two career levels: a panel that slides in over the dimmed
-- restaurant and away again on its button. The level-over screen fills it with the offers.
require("scripts/ui.lua")

MakeDialog({
    Bitmap({
        name = "careerchoicesbg",
        x = 160, y = 140,
        image = "images/dialog_panel.png",
        alpha = true,
        Text({
            name = "title",
            x = 0, y = 2, w = 480, h = 64,
            label = OutlinedLabel("CAREER_TITLE", kDeepTerracotta, 2),
            font = { kTextFont, 30, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "body",
            x = 36, y = 86, w = 408, h = 140,
            label = "CAREER_TEXT",
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
            padding = 3,
        }),
        DialogButton("careerchoicesdone", "CAREER_CONTINUE", 155, 234, {
            default = true,
            command = function()
                SlideOffWindow("careerchoicesbg")
            end,
        }),
    }),
})
