-- Gives the player's own waiter a first outfit: the creator in this card scans the wardrobe's
-- clothes, dresses both waiter models at random, saves them and closes the card. Opened with
-- DoModal from a screen without a wardrobe.
require("scripts/ui.lua")

MakeDialog({
    LoadingCard("loadingtext", "mainmenu_loading"),
    WaiterCreator({ name = "waitercreator" }),
})
