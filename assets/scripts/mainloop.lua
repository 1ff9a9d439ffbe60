-- The front end: the title screen, with the menu's music, until the player quits.
require("scripts/ui.lua")

return function()
    PlayMainMenuMusic()
    DoMainWindow("scripts/title.lua")
    PostMessage(CreateNamedMessage(kQuitNow, "quit"))
end
