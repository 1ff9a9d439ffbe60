-- The start-up loading card over the main menu's room. The preloader in it loads the sound
-- effects, the game's pictures and animations one file a step and closes the card when done.
require("scripts/ui.lua")

MakeDialog({
    name = "loadingscreen",
    Bitmap({ name = "background", image = "images/mainmenu_background.png" }),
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
    PreLoader({ name = "preloader" }),
})
