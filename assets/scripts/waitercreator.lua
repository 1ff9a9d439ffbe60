-- Gives the player's own waiter a first outfit: the creator in this card scans the wardrobe's
-- clothes, dresses both waiter models at random, saves them and closes the card. Opened with
-- DoModal from a screen without a wardrobe.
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
    WaiterCreator({ name = "waitercreator" }),
})
