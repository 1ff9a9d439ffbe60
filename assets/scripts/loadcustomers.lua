-- The short card before a level: the customers of the restaurant about to be played load one
-- outfit a step, and the loader closes the card when they are all held.
require("scripts/ui.lua")

InitializeRestaurantSettings()

MakeDialog({
    name = "customerloading",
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
    InGameLoader({ name = "customerloader" }),
})
