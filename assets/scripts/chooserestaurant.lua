-- The restaurant map: the page's picture behind the window "restaurantmap", which draws the
-- restaurants and runs the page. The side panel (name, logo, best score, play, back) slides in
-- from the right, the title from the top and the level bar from below, each time a restaurant
-- is chosen.
require("scripts/ui.lua")

local kLevels = 10
local kButtonStep = 54
local kTerracotta = Color(138, 58, 28)
local kTeal = Color(27, 90, 90)

-- The player's own diner: its screen over the map, from the page's door or the diner's spot.
-- Defined once: one set before this script stays.
ClickOnDiner = ClickOnDiner or function()
    DoModal("scripts/mydiner/mydinermenu.lua")
end

local function Label(name, label, x, y, w, h, size, colour, extra)
    local text = {
        name = name,
        x = x, y = y, w = w, h = h,
        label = label,
        font = { kTextFont, size, colour or kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
        padding = 3,
    }
    for key, value in pairs(extra or {}) do
        text[key] = value
    end
    return Text(text)
end

-- A level button of one kind ("regular", "expert", "locked"): off, on, off hover, on hover.
local function LevelButton(kind, name, n)
    local art = "images/levelbutton_" .. kind
    return Button({
        name = name .. "_" .. n,
        x = 13 + (n - 1) * kButtonStep, y = 9,
        type = kRadio,
        graphics = { art .. "_a.png", art .. "_b.png", art .. "_c.png", art .. "_b.png" },
        sound = "sounds/click.ogg",
        rolloversound = "sounds/hover.ogg",
        Text({
            name = "label",
            w = 48, h = 46,
            label = kind == "locked" and "#" or ("#" .. n),
            font = { kTextFont, 22, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
    })
end

-- The checked level, or nil: a locked button checks nothing that can be played.
local function CheckedLevel()
    for n = 1, kLevels do
        if GetChecked("levelbutton_" .. n) or GetChecked("expertbutton_" .. n) then
            return n
        end
    end
    return nil
end

-- The chosen level, and back on the map once the game closes: the map is built again, so
-- it shows the newest unlocks and scores.
local function Play()
    if not CheckedLevel() or not SetupGame() then
        return
    end
    DoModal("scripts/loadcustomers.lua")
    DoModal("scripts/game.lua")
    AllowQuitCofirm(false)
    PlayMainMenuMusic()
    SwapToModal("scripts/chooserestaurant.lua")
end

-- The expert levels of beaten restaurants; the map is built again afterwards, as after a game.
local function ExpertLevels()
    DoModal("scripts/expertlevels.lua")
    AllowQuitCofirm(false)
    PlayMainMenuMusic()
    SwapToModal("scripts/chooserestaurant.lua")
end

local buttons = {
    name = "buttonpanel",
    x = 4, y = 526, w = 560, h = 70,
    dirY = 1,
    startoff = 1,
    springCount = 1, springRange = 8, springDampen = 2,
    Bitmap({ name = "levelbar", image = "images/map_level_bar.png", alpha = true }),
}
table.insert(buttons, BeginGroup())
for n = 1, kLevels do
    table.insert(buttons, LevelButton("regular", "levelbutton", n))
    table.insert(buttons, LevelButton("expert", "expertbutton", n))
    table.insert(buttons, LevelButton("locked", "lockedbutton", n))
end

MakeDialog({
    name = "scripts/chooserestaurant.lua",
    Bitmap({ name = "backgroundimage", image = "images/map/valley.png" }),
    ChooseRestaurant({
        name = "restaurantmap",
        x = 0, y = 0, w = 800, h = 600,
        MovingWindow({
            name = "markerpanel",
            x = 150, y = 6, w = 260, h = 40,
            dirY = -1,
            startoff = 1,
            Label("maptitle", OutlinedLabel("map_title", kDeepTerracotta, 2), 0, 0, 260, 40, 26,
                  kCream),
        }),
        Label("selectarestaurant", OutlinedLabel("map_selectarestaurant", kDeepTeal, 2), 100, 6,
              460, 40, 22, kCream),
        MovingWindow({
            name = "backpanel",
            x = 566, y = 4, w = 230, h = 520,
            dirX = 1,
            startoff = 1,
            springCount = 1, springRange = 10, springDampen = 2,
            Bitmap({ name = "sidepanel", image = "images/map_side_panel.png", alpha = true }),
            Label("yozscareer", OutlinedLabel("map_yozscareer", kDeepTerracotta, 2), 12, 12, 206,
                  46, 24, kCream),
            Label("endlessshift", OutlinedLabel("map_endlessshift", kDeepTerracotta, 2), 12, 12,
                  206, 46, 24, kCream),
            FadingWindow({
                name = "fadepanel",
                x = 15, y = 66, w = 200, h = 84,
                lengthon = 400, lengthoff = 200,
                startoff = 1,
            }),
            Label("restaurantname", "#", 14, 154, 202, 34, 19, kTerracotta),
            Label("careerinfo", "map_careerinfo", 14, 190, 202, 54, 16),
            Label("endlessinfo", "map_endlessinfo", 14, 190, 202, 54, 16),
            Label("bestscore", "#", 14, 246, 202, 30, 18, kTeal),
            SmallButton("lockedlevels", "map_lockedlevels", 50, 290, { command = ExpertLevels }),
            Window({
                name = "playdisabled",
                x = 30, y = 350, w = 170, h = 60,
                Bitmap({ name = "playdisabledface", image = "images/dialog_button_pressed.png",
                         alpha = true }),
                Label("playdisabledlabel", "map_play", 0, 2, 170, 53, 24, Color(150, 140, 130)),
            }),
            DialogButton("play", "map_play", 30, 350, { default = true, command = Play }),
            DialogButton("back", "map_back", 30, 440, { cancel = true, close = true }),
        }),
        MovingWindow(buttons),
    }),
})

SetupCurrentMapPage()
