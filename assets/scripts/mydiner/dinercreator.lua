-- Prepares the current diner behind a small card: the creator scans the diner items, lets the
-- editor set the diner up (a new diner is furnished at random) and closes the card.
require("scripts/ui.lua")

MakeDialog({
    Bitmap({
        name = "card",
        x = 210, y = 225,
        image = "images/loading_card.png",
        alpha = true,
        Text({
            name = "preparingtext",
            x = 20, y = 62, w = 340, h = 28,
            label = "md_preparing",
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
    }),
    DinerCreator({ name = "dinercreator" }),
})
