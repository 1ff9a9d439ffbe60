-- The wardrobe's loading card: the loader in it scans the clothes a slice a step above the
-- wardrobe and closes the card when the scan is done.
require("scripts/ui.lua")

MakeDialog({
    Bitmap({
        name = "card",
        x = 210, y = 225,
        image = "images/loading_card.png",
        alpha = true,
        Text({
            name = "loadingtext",
            x = 20, y = 62, w = 340, h = 28,
            label = "mainmenu_loading",
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
    }),
    ClosetLoader({ name = "closetloader" }),
})
