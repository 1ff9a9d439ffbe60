-- Waits for the content a user-made diner needs, then starts the diner's difficulty choice;
-- the launcher in it closes the card itself. "cancel" closes it without playing.
require("scripts/ui.lua")

MakeDialog({
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    Bitmap({
        name = "card",
        x = 210, y = 200,
        image = "images/loading_card.png",
        alpha = true,
        Text({
            name = "waitingtext",
            x = 20, y = 30, w = 340, h = 50,
            label = "md_waitingcontent",
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
            padding = 3,
        }),
        SmallButton("cancel", "md_cancel", 125, 94, { cancel = true, close = true }),
    }),
    UGCDinerLauncher({ name = "ugcdinerlauncher" }),
})
