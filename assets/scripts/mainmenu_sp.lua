-- The main menu: the café's front room with the title on its sign, the player's welcome on
-- the left, the waitress in her outfit over a tip that changes every three seconds on the
-- right, and the buttons, which slide in from below. The window "mainmenuwindow" behind it greets the player and runs the
-- slide and the tips.
require("scripts/ui.lua")

-- The restaurant map in a game mode (0 career: the player picks the restaurant and the
-- level; 1 endless: the restaurant and how busy the shift is); a menu left without a player
-- (the last one deleted) asks for a name first.
local function OpenMap(mode)
    if GetCurrentUser() < 0 then
        DisplayDialog({ "scripts/entername.lua", mode = "new" })
        if GetCurrentUser() < 0 then
            return
        end
        SetWelcomeName()
    end
    SetDefaultGameSettings()
    SetCurrentGameMode(mode)
    LaunchMapScreen(false)
    AllowQuitCofirm(false)
    PlayMainMenuMusic()
    SetWelcomeName()
    ResetWindows()
end

local function Play()
    OpenMap(0)
end

local function Endless()
    OpenMap(1)
end

-- The two-player lobby over a LAN; its "back" puts the single-player settings and music back.
local function TwoPlayer()
    EnterMultiplayer()
    EnterMultiplayerMusic(true)
    DoModal("scripts/multiplayer/lobby.lua")
end

local function ChangePlayer()
    DoModal("scripts/chooseplayer.lua")
    SetWelcomeName()
end

-- A card of the tip panel's size with a heading and a text: the welcome and the tips.
local function Card(name, x, y, contents)
    local card = {
        name = name,
        x = x, y = y, w = 250, h = 190,
        Bitmap({ name = name .. "card", image = "images/tip_panel.png", alpha = true }),
    }
    for _, entry in ipairs(contents) do
        table.insert(card, entry)
    end
    return Window(card)
end

local function Tip(n)
    return Card("group" .. n, 540, 404, {
        Text({
            name = "tiptitle" .. n,
            x = 8, y = 4, w = 234, h = 34,
            label = OutlinedLabel("mainmenu_tip" .. n .. "_title", kDeepTeal, 2),
            font = { kTextFont, 20, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "tiptext" .. n,
            x = 20, y = 52, w = 210, h = 120,
            label = "mainmenu_tip" .. n .. "_text",
            font = { kTextFont, 17, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
            padding = 2,
        }),
    })
end

-- Called by the menu window when it opens and again on the way back from a level.
function SlideWindows()
    SlideMovingWindow("menubuttons", true)
end

MakeDialog({
    name = "mainmenumodal",
    Bitmap({ name = "background", image = "images/mainmenu_background.png" }),
    Window({
        name = "toplevelmainmenu",
        x = 0, y = 0, w = 800, h = 600,
        MainMenu({
            name = "mainmenuwindow",
            x = 0, y = 0, w = 800, h = 600,
            Text({
                name = "title",
                x = 200, y = 88, w = 400, h = 92,
                label = OutlinedLabel("GAME_TITLE", kDeepTerracotta, 3),
                font = { kTextFont, 48, kCream },
                flags = kHAlignCenter + kVAlignCenter,
            }),
            Card("welcomebox", 10, 214, {
                Text({
                    name = "welcome",
                    x = 8, y = 4, w = 234, h = 34,
                    label = OutlinedLabel("mainmenu_welcome", kDeepTeal, 2),
                    font = { kTextFont, 20, kCream },
                    flags = kHAlignCenter + kVAlignCenter,
                }),
                Text({
                    name = "playername",
                    x = 20, y = 54, w = 210, h = 60,
                    label = "#",
                    font = { kTextFont, 26, kCharcoal },
                    flags = kHAlignCenter + kVAlignCenter,
                    padding = 2,
                }),
                SmallButton("changeplayer", "changeplayer", 60, 124, { command = ChangePlayer }),
            }),
            Tip(1), Tip(2), Tip(3), Tip(4),
            -- The waitress in the player's outfit beside the wardrobe's button, standing on
            -- the tips (her box reaches 28 pixels below her origin); a saved outfit (message
            -- 1006) or another player dresses her again.
            YozWindow({ name = "menudoll", x = 680, y = 376 }),
            -- Other games of the maker; shown only with the cross-sell data.
            SmallButton("twoplayer", "mainmenu_twoplayer", 50, 408, { command = TwoPlayer }),
            SmallButton("moregames", "mainmenu_moregames", 20, 540, {
                command = function()
                    DoModal("scripts/xsell.lua")
                end,
            }),
            -- The developers' level editors: shown by page up or down in cheat mode.
            SmallButton("editors", "mainmenu_editors", 650, 540, {
                command = function()
                    DoModal("scripts/editors/editors.lua")
                end,
            }),
            MovingWindow({
                name = "menubuttons",
                x = 270, y = 162, w = 260, h = 416,
                dirY = 1,
                startoff = 1,
                springCount = 2, springRange = 12, springDampen = 2,
                MenuButton("play", "mainmenu_career", 0, 0, { default = true, command = Play }),
                MenuButton("endless", "mainmenu_endless", 0, 58, { command = Endless }),
                MenuButton("hiscores", "mainmenu_hiscores", 0, 116, {
                    command = function()
                        DoModal("scripts/hiscores.lua")
                    end,
                }),
                MenuButton("wardrobe", "mainmenu_wardrobe", 0, 174, {
                    command = function()
                        DoModal("scripts/yozscloset.lua")
                    end,
                }),
                MenuButton("options", "mainmenu_options", 0, 232, {
                    command = function()
                        DoModal("scripts/options.lua")
                    end,
                }),
                MenuButton("credits", "mainmenu_credits", 0, 290, {
                    command = function()
                        DoModal("scripts/credits.lua")
                    end,
                }),
                MenuButton("quit", "mainmenu_quit", 0, 348, { close = true }),
            }),
            DelayedPopup({ name = "menutip", condition = "showmenutip", dialog = "scripts/menutip.lua" }),
        }),
    }),
    -- In the corner: the button column reaches the bottom edge.
    Text({
        name = "version",
        x = 6, y = 576, w = 60, h = 22,
        label = "",
        font = { kTextFont, 14, kCharcoal },
        flags = kHAlignLeft + kVAlignCenter,
    }),
})

SetVersion()
CycleUpsell()
