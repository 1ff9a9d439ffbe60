-- The front end: the menu's music from the first picture on, the loading card while the
-- start-up loads, a name for the first player, then the main menu until the player quits.
require("scripts/ui.lua")

return function()
    PlayMainMenuMusic()
    DoModal("scripts/loading.lua")
    while GetCurrentUser() < 0 do
        DisplayDialog({ "scripts/entername.lua", mode = "new" })
    end
    DoMainWindow(GetRestartScreen())
    PostMessage(CreateNamedMessage(kQuitNow, "quit"))
end
