-- The front end: the loading card while the start-up loads, then the title screen, with the
-- menu's music from the first picture on, until the player quits.
require("scripts/ui.lua")

return function()
    PlayMainMenuMusic()
    DoModal("scripts/loading.lua")
    DoMainWindow("scripts/title.lua")
    PostMessage(CreateNamedMessage(kQuitNow, "quit"))
end
