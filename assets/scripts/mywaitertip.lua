-- The first-visit tip of the wardrobe of the player's own waiter. Only the modes that field
-- that waiter open it; this build has none, but the name resolves.
require("scripts/ui.lua")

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
            name = "body",
            x = 30, y = 70, w = 420, h = 160,
            label = "mywaitertip",
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
            padding = 3,
        }),
        DialogButton("ok", "DIALOG_OK", 155, 234, { close = true, default = true, cancel = true }),
    }),
})
DoFitToChildren()
