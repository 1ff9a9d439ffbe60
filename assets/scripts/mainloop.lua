-- The front end: the menu's music from the first picture on, the loading card while the
-- start-up loads, a name for the first player, then the main menu until the player quits.
require("scripts/ui.lua")

return function()
    PlayMainMenuMusic()
    DoModal("scripts/loading.lua")
    while GetCurrentUser() < 0 do
        DisplayDialog({ "scripts/entername.lua", mode = "new" })
    end
    -- Closing every window on the way somewhere else (an online game that ended, say) brings
    -- the restart screen back once that is over; the menu's own quit, or a profile gone at
    -- shutdown, ends the game.
    local screen = GetRestartScreen()
    repeat
        gAllWindowsClosed = false
        DoMainWindow(screen)
        screen = GetRestartScreen()
    until not gAllWindowsClosed or type(screen) ~= "string" or screen == ""
    PostMessage(CreateNamedMessage(kQuitNow, "quit"))
end
