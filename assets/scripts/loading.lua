-- The start-up loading card over the main menu's room. The preloader in it loads the sound
-- effects, the game's pictures and animations one file a step and closes the card when done.
require("scripts/ui.lua")

MakeDialog({
    name = "loadingscreen",
    Bitmap({ name = "background", image = "images/mainmenu_background.png" }),
    LoadingCard("loadingtext", "mainmenu_loading"),
    PreLoader({ name = "preloader" }),
})
