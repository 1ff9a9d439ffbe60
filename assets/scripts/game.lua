-- The game: the game window plays the levels on its restaurant floor, with its buttons above
-- and the screen fade over everything it shows. DoModal names the game's modal
-- "scripts/game.lua"; the game window closes it by that name when the game ends.
require("scripts/ui.lua")

-- While a level is open, closing the window asks first; the title screen switches it off
-- again when the game's modal has closed.
AllowQuitCofirm(true)

MakeDialog({
    GameWindow({
        name = "maingamewindow",
        x = 0, y = 0, w = 800, h = 600,
        -- Shown by endless play when an upgrade can be bought; hidden otherwise.
        SmallButton("upgrade", "GAME_UPGRADE", 335, 8),
        SmallButton("skiptutorial", "GAME_SKIPTUTORIAL", 662, 550, {
            command = function()
                DoSkipTutorial()
            end,
        }),
        -- As the pause key does: the game stops, then the pause screen opens over it.
        SmallButton("pausebutton", "GAME_PAUSE", 662, 8, {
            command = function()
                PauseGame(true)
                DoModal("scripts/pause.lua")
            end,
        }),
        ScreenFade({ name = "screenfade" }),
    }),
})
