-- The short card before a level: the customers of the restaurant about to be played load one
-- outfit a step, and the loader closes the card when they are all held.
require("scripts/ui.lua")

InitializeRestaurantSettings()

MakeDialog({
    name = "customerloading",
    LoadingCard("loadingtext", "mainmenu_loading"),
    InGameLoader({ name = "customerloader" }),
})
