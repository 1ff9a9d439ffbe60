-- The front end: the main menu until it closes, then the end of the program.
return function()
    DoMainWindow("scripts/mainmenu.lua")
    PostMessage(CreateNamedMessage(kQuitNow, "quit"))
end
