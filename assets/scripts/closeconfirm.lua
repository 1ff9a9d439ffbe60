-- Asked when the window is closed while confirmation is on (a level is open): "yes" ends the
-- program, "no" and Escape go back. Further close requests are ignored while it shows. It
-- runs beside the screens' own script, so its buttons finish the work instead of a wait.
require("scripts/ui.lua")

InQuitCofirm(true)
gCloseConfirmPaused = QuitConfirmPause(true)

local function Answered()
    InQuitCofirm(false)
    if gCloseConfirmPaused then
        QuitConfirmPause(false)
    end
end

PushModal("scripts/closeconfirm.lua")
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
            label = OutlinedLabel("CLOSE_TITLE", kDeepTerracotta, 2),
            font = { kTextFont, 30, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "body",
            x = 36, y = 86, w = 408, h = 140,
            label = "CLOSE_TEXT",
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
            padding = 3,
        }),
        DialogButton("yes", "CLOSE_YES", 60, 234, {
            command = function()
                PostMessage(CreateNamedMessage(kQuitNow, "quit"))
            end,
        }),
        DialogButton("no", "CLOSE_NO", 250, 234, {
            default = true,
            cancel = true,
            command = function()
                Answered()
                CloseWindow()
            end,
        }),
    }),
})
DoFitToChildren()
