-- The title screen: the café's front room with the title on its sign, the player's name,
-- "Play" into the demo restaurant's career and "Quit".
require("scripts/ui.lua")

-- The typed name selects the player of that name, or makes a new one; an empty field keeps
-- the current player. False when there is no player to play as.
local function ChoosePlayer()
    local name = GetWindowText("playername")
    if name == "" then
        return GetCurrentUser() >= 0
    end
    for i = 0, GetNumUsers() - 1 do
        if GetIndexedUserName(i) == name then
            SetCurrentUser(i, true)
            return true
        end
    end
    CreateNewUser(name)
    return true
end

local kLevelsInRestaurant = 10

-- The restaurant's first level not yet won, however the game was left after a win (the
-- level-over card's quit leaves the last level reached on the level won); with every level
-- won, the last career level the player reached there.
local function StartLevel(restaurant)
    for level = 0, kLevelsInRestaurant - 1 do
        if GetLevelScore(restaurant, level) < 1 then
            return level
        end
    end
    local last, level = string.match(GetStrSetting("lastlevel", ""), "^(.*)_(%d+)$")
    if last == restaurant then
        return tonumber(level)
    end
    return 0
end

-- Career play in the demo restaurant, at its first level not yet won.
local function Play()
    if not ChoosePlayer() then
        SetFocus("playername")
        return
    end
    SetDefaultGameSettings()
    SetCurrentGameMode(0)
    SetCurrentLevel(StartLevel(GetCurrentRestaurantName()))
    DoModal("scripts/loadcustomers.lua")
    DoModal("scripts/game.lua")
    AllowQuitCofirm(false)
    PlayMainMenuMusic()
end

MakeDialog({
    name = "titlescreen",
    Bitmap({ name = "background", image = "images/menu_background.png" }),
    Text({
        name = "title",
        x = 200, y = 88, w = 400, h = 92,
        label = OutlinedLabel("GAME_TITLE", kDeepTerracotta, 3),
        font = { kTextFont, 48, kCream },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    Text({
        name = "tagline",
        x = 150, y = 206, w = 500, h = 34,
        label = "MENU_TAGLINE",
        font = { kTextFont, 22, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    Text({
        name = "namelabel",
        x = 250, y = 240, w = 300, h = 26,
        label = "MENU_NAME",
        font = { kTextFont, 18, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    -- The box of the name field is part of the background picture (tools/menuassets), at
    -- (250, 266), 300 x 36; the field keeps its one line 12 pixels clear of the box's sides.
    TextEdit({
        name = "playername",
        x = 262, y = 266, w = 276, h = 36,
        label = "",
        length = 24,
        utf8 = true,
        font = { kTextFont, 26, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    MenuButton("play", "MENU_PLAY", 270, 310, { default = true, command = Play }),
    MenuButton("quit", "MENU_QUIT", 270, 384, { close = true }),
    Text({
        name = "version",
        x = 300, y = 572, w = 200, h = 22,
        label = "",
        font = { kTextFont, 14, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
    }),
})

SetVersion()
if GetCurrentUser() >= 0 then
    SetWindowText("playername", GetCurrentUserName())
end
