-- The front end: the menu's music from the first picture on, the loading card while the
-- start-up loads, a name for the first player, then the main menu until the player quits.
require("scripts/ui.lua")

return function()
    PlayMainMenuMusic()
    DoModal("scripts/loading.lua")
    while GetCurrentUser() < 0 do
        DisplayDialog({ "scripts/entername.lua", mode = "new" })
    end
    -- The menu's own "quit" ends the game. Any other way out closed every window on the way
    -- somewhere else (an online game that ended, say): the restart screen opens again.
    repeat
        gReturnValue = nil
        DoMainWindow(GetRestartScreen())
    until gReturnValue == "quit"
    PostMessage(CreateNamedMessage(kQuitNow, "quit"))
end
