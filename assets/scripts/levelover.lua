-- The level-over card: the waitress's result picture, the level's statistics, the expert
-- badge and the buttons that lead on. The game fills the texts and slides the panel in; the
-- card counts the statistics in and shows the buttons that fit the result.
require("scripts/ui.lua")

local function Label(name, label, x, y, w, h, size, flags)
    return Text({
        name = name,
        x = x, y = y, w = w, h = h,
        label = label,
        font = { kTextFont, size, kCharcoal },
        flags = flags or (kHAlignLeft + kVAlignCenter),
        padding = 3,
    })
end

-- The statistics' captions on the left, their values (which fly in) on the right.
local kValueX = 370
-- Where the game starts the flights of the two scores, in their parent.
local kScoreStartX = 50

local function Caption(name, caption, y)
    return Label(name, caption, 200, y, 170, 34, 19)
end

local function Value(name, x, y)
    return Label(name, "#", x, y, 86, 34, 22, kHAlignRight + kVAlignCenter)
end

local function Statistic(name, caption, captionName, y)
    return Group({ Caption(captionName, caption, y), Value(name, kValueX, y) })
end

-- A guest of the restaurant, in its outfit, behind the waitress on her right, playing the
-- script; the game keeps the one of the result. A card opened without the game's outfit
-- function dresses the guest in the default outfit.
local kGuestColor = 1
local function Guest(name, script)
    local outfit = GetCustomerOutfit and GetCustomerOutfit() or "customers/default"
    return CustomerAnimationWindow({
        name = name,
        -- Where the figure's registration point stands.
        x = 164, y = 236,
        anim = outfit .. "/caveman/anim.anm",
        color = kGuestColor,
        script = script,
    })
end

MakeDialog({
    LevelOver({
        name = "leveloverwin",
        x = 0, y = 0, w = 800, h = 600,
        Bitmap({
            name = "overbackground",
            x = 160, y = 30,
            image = "images/intro_panel.png",
            alpha = true,
            Text({
                name = "title",
                x = 0, y = 2, w = 480, h = 64,
                label = OutlinedLabel("LEVELOVER_TITLE", kDeepTerracotta, 2),
                font = { kTextFont, 30, kCream },
                flags = kHAlignCenter + kVAlignCenter,
            }),
            -- The game gives the level's number; its caption stands before it.
            Label("levelcaption", "LEVELOVER_LEVEL", 36, 86, 202, 28, 20,
                  kHAlignRight + kVAlignCenter),
            Label("level", "#", 246, 86, 198, 28, 20),
            Guest("customerwin", "Leave1"),
            Guest("customerlose", "IdleSad"),
            Bitmap({ name = "yozwin", x = 24, y = 118, image = "ui/levelover_win.png", alpha = true }),
            Bitmap({ name = "yozlose", x = 24, y = 118, image = "ui/levelover_lose.png", alpha = true }),
            Statistic("served", "LEVELOVER_SERVED", "servedstr", 124),
            Statistic("lost", "LEVELOVER_LOST", "loststr", 160),
            Caption("levelscorestr", "LEVELOVER_LEVELSCORE", 196),
            Caption("scorestr", "LEVELOVER_TOTAL", 232),
            -- The two scores set out from the left of their parent. Laid out in a column of
            -- their own, whose left part lies under the value column, they rise into their
            -- rows from below instead of crossing the captions beside them.
            Window({
                name = "scorecolumn",
                x = kValueX - kScoreStartX, y = 0, w = 160, h = 290,
                Value("levelscore", kScoreStartX, 196),
                Value("score", kScoreStartX, 232),
            }),
            -- Money is not earned in this game: its caption stays empty and its value hidden.
            Label("levelmoneystr", "#", 200, 270, 170, 30, 19),
            Label("levelmoney", "#", 370, 270, 86, 30, 19),
            Bitmap({ name = "expert", x = 76, y = 196, image = "ui/expert_badge.png", alpha = true }),
            Label("experttext", "#<b>" .. GetString("LEVELOVER_EXPERT") .. "</b>", 200, 270, 256,
                  30, 19),
            Label("levelinfo", "#", 36, 322, 408, 72, 18, kHAlignCenter + kVAlignCenter),
            Label("expertunlocked", "#<b>" .. GetString("LEVELOVER_EXPERTUNLOCKED") .. "</b>",
                  36, 392, 408, 26, 18, kHAlignCenter + kVAlignCenter),
            Label("highscoretext", "#<b>" .. GetString("LEVELOVER_NEWBEST") .. "</b>", 36, 404,
                  236, 56, 19, kHAlignCenter + kVAlignCenter),
            -- The hiscore screen opens on the table of the level just played.
            DialogButton("highscorebutton", "LEVELOVER_HISCORES", 278, 402, {
                command = function() DoModal("scripts/hiscores.lua") end,
            }),
            DialogButton("continue", "LEVELOVER_CONTINUE", 155, 466, {
                default = true,
                command = function()
                    -- A newly opened expert level is announced before the game goes on.
                    if GetUnlockedNewExpert() and not gExpertAnnounced then
                        gExpertAnnounced = true
                        EnableWindow("expertunlocked", true)
                        return
                    end
                    GoToNextLevel()
                end,
            }),
            DialogButton("tryagain", "LEVELOVER_TRYAGAIN", 60, 466, {
                command = function() RestartLevel() end,
            }),
            -- The level's own metric line is written: the game closes without another.
            DialogButton("quit", "LEVELOVER_QUIT", 250, 466, {
                command = function() PopModal("scripts/game.lua") end,
            }),
        }),
    }),
})
gExpertAnnounced = false
EnableWindow("expertunlocked", false)
