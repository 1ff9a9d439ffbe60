-- The wardrobe's loading card: the loader in it scans the clothes a slice a step above the
-- wardrobe and closes the card when the scan is done.
require("scripts/ui.lua")

MakeDialog({
    LoadingCard("loadingtext", "mainmenu_loading"),
    ClosetLoader({ name = "closetloader" }),
})
