-- The game: the game window plays the levels on its restaurant floor, with its buttons above
-- and the screen fade over everything it shows. DoModal names the game's modal
-- "scripts/game.lua"; the game window closes it by that name when the game ends.
require("scripts/ui.lua")

-- The head-up display ------------------------------------------------------------------------
-- The HUD "gameui" builds its panel "uihud" for each level with one of these functions. All
-- places are screen pixels: the HUD covers the game window. The goal meter turns behind the
-- single-player panel, seen through its half-ring window; the day timer's place is its
-- animation's registration point (142, 76).

kHudNumberFont = "fonts/heading.mvec"
kHudTeal = Color(42, 140, 140)
kHudLeaf = Color(69, 122, 67)

local function HudText(name, x, y, w, h, font, size, colour, flags)
    return Text({
        name = name,
        x = x, y = y, w = w, h = h,
        label = "#",
        font = { font, size, colour },
        flags = flags or (kHAlignCenter + kVAlignCenter),
    })
end

local function HudPicture(name, image, x, y)
    return Bitmap({ name = name, x = x, y = y, image = image, alpha = true })
end

local function LivesIcons(x, y)
    local icons = {}
    for i = 0, 4 do
        icons[i + 1] = HudPicture("livesicon_" .. i, "ui/hud/lives_star.png", x + 18 * i, y)
    end
    return Group(icons)
end

-- Score, goal, level, open or closed and the lives on the panel at (4, 4); career and endless
-- play differ in the panel's picture only.
local function SingleUI(base)
    MakeDialog({
        Window({
            name = "uihud",
            x = 0, y = 0, w = 800, h = 600,
            HudPicture("singlebase", base, 4, 4),
            HudText("scoreval1", 120, 14, 102, 36, kHudNumberFont, 24, kCharcoal),
            HudText("goal", 12, 64, 96, 20, kTextFont, 13, kHudTeal),
            HudText("openclosed", 166, 56, 56, 20, kTextFont, 14, kHudLeaf),
            HudText("level", 166, 80, 56, 18, kHudNumberFont, 12, kCream),
            LivesIcons(16, 86),
        }),
    })
end

function MakeCareerSingleUI()
    SingleUI("ui/hud/ui_single_story_base.png")
end

function MakeEndlessSingleUI()
    SingleUI("ui/hud/ui_single_endless_base.png")
end

-- Both players' heads, names and scores: player 1 top left, player 2 on the right below the
-- pause button. The shift game adds the needle's dial between player 1's score and the
-- timer; the endless game shares one score and its lives.
local function PlayersUI(extra)
    local panel = {
        name = "uihud",
        x = 0, y = 0, w = 800, h = 600,
        HudPicture("player1scorebase", "ui/hud/score-base_purple.png", 78, 10),
        HudPicture("player1base", "ui/hud/avatar-base_purple.png", 4, 4),
        Window({ name = "playerhead1", x = 4, y = 4, w = 80, h = 82 }),
        HudText("scoreval1", 98, 16, 130, 28, kHudNumberFont, 22, kCharcoal),
        HudText("playername1", 2, 86, 140, 18, kTextFont, 14, kCharcoal),
        HudText("level", 2, 104, 120, 18, kHudNumberFont, 12, kCharcoal),
        HudPicture("player2base", "ui/hud/avatar-base_turqoise.png", 716, 56),
        Window({ name = "playerhead2", x = 716, y = 56, w = 80, h = 82 }),
        HudText("playername2", 656, 138, 140, 18, kTextFont, 14, kCharcoal,
                kHAlignRight + kVAlignCenter),
    }
    for _, window in ipairs(extra) do
        table.insert(panel, window)
    end
    MakeDialog({ Window(panel) })
end

-- The chat's line in the HUD during an online game: the newest two lines and the entry.
local function EmbeddedChat(extra)
    -- A dark band under the light text, so that it reads over any floor.
    table.insert(extra, Bitmap({ name = "embeddedchatband", x = 156, y = 546, w = 488, h = 54,
                                 image = "images/dim.png", alpha = true, scale = 100 }))
    table.insert(extra, Text({ name = "embeddedchatoutput", x = 160, y = 548, w = 480, h = 30,
                               label = "", font = { kTextFont, 12, kCream } }))
    table.insert(extra, TextEdit({ name = "embeddedchatentry", x = 160, y = 578, w = 480, h = 20,
                                   length = 200, utf8 = true,
                                   font = { kTextFont, 12, kCream },
                                   command = function() ChatSendButton() end }))
    return extra
end

-- The HUD's chat line; the cards over the game hide it while their own chat shows.
function ShowHudChat(shown)
    EnableWindow("embeddedchatband", shown)
    EnableWindow("embeddedchatoutput", shown)
    EnableWindow("embeddedchatentry", shown)
end

local function ShowEmbeddedChat()
    ShowHudChat(MultiPlayerGame(false))
end

function MakeMultiplayerShiftUI()
    PlayersUI(EmbeddedChat({
        HudPicture("compete_dial", "ui/hud/compete_dial.png", 168, 62),
        HudPicture("player2scorebase", "ui/hud/score-base_turqoise.png", 560, 64),
        HudText("scoreval2", 572, 70, 130, 28, kHudNumberFont, 22, kCharcoal),
    }))
    ShowEmbeddedChat()
end

function MakeMultiplayerEndlessUI()
    PlayersUI(EmbeddedChat({ LivesIcons(98, 48) }))
    ShowEmbeddedChat()
end

-- While a level is open, closing the window asks first; the title screen switches it off
-- again when the game's modal has closed.
AllowQuitCofirm(true)

-- The phone station's dialog of two, three or four helpers: one button a helper, its three
-- pictures (normal, and the two of the pressed and hovered button) set by the phone when it
-- opens the dialog, which it also moves to the restaurant's dialog point. Hidden until then.
local function PhoneBox(count)
    local w = 20 + count * 74
    local box = {
        name = "phonebox" .. count,
        x = 400 - w / 2, y = 260, w = w, h = 92,
        Bitmap({ name = "phonepanel", x = 0, y = 0, image = "ui/phonebox" .. count .. ".png",
                 alpha = true }),
    }
    for slot = 1, count do
        local images = {}
        for k = 0, 2 do
            images[#images + 1] = Bitmap({ name = "image" .. k, x = 0, y = 0,
                                           image = "ui/phone_busser_a.png", alpha = true })
        end
        local button = {
            name = "phone" .. slot,
            x = 12 + (slot - 1) * 74, y = 14, w = 64, h = 64,
            command = function()
                if PhoneButton then
                    PhoneButton(slot - 1)
                end
            end,
        }
        for _, image in ipairs(images) do
            table.insert(button, image)
        end
        table.insert(box, Button(button))
    end
    return Window(box)
end

MakeDialog({
    GameWindow({
        name = "maingamewindow",
        x = 0, y = 0, w = 800, h = 600,
        -- The HUD between its two layers: score bubbles and the flashlight's darkness below
        -- it, the tutorial and the banners above it.
        GameUILayer({ name = "gameuilayer", x = 0, y = 0, w = 800, h = 600 }),
        GameUI({
            name = "gameui",
            x = 0, y = 0, w = 800, h = 600,
            meterx = 16, metery = 14,
            meterstartdeg = 180, meterenddeg = 0, meterspeed = 120,
            endlessmeterx = 16, endlessmetery = 14,
            endlessmeterstartdeg = 180, endlessmeterenddeg = 0, endlessmeterspeed = 120,
            needlex = 198, needley = 68, needlecenterx = 208, needlecentery = 102,
            needlerange = 80, needlespeed = 60, mpfullmeter = 2000,
        }),
        GamePostUILayer({ name = "gamepostuilayer", x = 0, y = 0, w = 800, h = 600 }),
        -- Shown by endless play when an upgrade can be bought; hidden otherwise. The game
        -- stands still while the upgrade screen is open.
        SmallButton("upgrade", "GAME_UPGRADE", 335, 8, {
            command = function()
                PauseGame(true)
                DoModal("scripts/upgrades.lua")
            end,
        }),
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
        -- A two-player game's notice while it connects or waits for its partner; the game
        -- window hides it at its set-up and fills both texts when it shows it.
        Bitmap({
            name = "multiplayerinfo",
            x = 160, y = 140,
            image = "images/dialog_panel.png",
            alpha = true,
            Text({
                name = "multiplayerinfotext",
                x = 24, y = 60, w = 432, h = 80,
                label = "#",
                font = { kTextFont, 30, kCharcoal },
                flags = kHAlignCenter + kVAlignCenter,
            }),
            Text({
                name = "multiplayerinfosubtext",
                x = 24, y = 160, w = 432, h = 80,
                label = "#",
                font = { kTextFont, 20, kCharcoal },
                flags = kHAlignCenter + kVAlignCenter,
            }),
        }),
        PhoneBox(2),
        PhoneBox(3),
        PhoneBox(4),
        ScreenFade({ name = "screenfade" }),
    }),
})
for count = 2, 4 do
    EnableWindow("phonebox" .. count, false)
end

-- The online intro closes the chat's own window: during play it lives in the HUD's line.
function CloseIGChatWindow()
    if SetEmbeddedChatMode then
        SetEmbeddedChatMode(true, 2)
    end
    -- Over the floor the chat's fold buttons would only be in the way.
    EnableWindow("chatfoldbuttons", false)
    ShowHudChat(true)
end
