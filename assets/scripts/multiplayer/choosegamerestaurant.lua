-- The create-game screen: the restaurant (stepped with the arrows) and the two-player level
-- to play there. Online its choice goes to the lobby as the game to host; in practice
-- ({ practice = true }) the game opens here against the computer.
require("scripts/ui.lua")

local t = gDialogTable or {}
local practice = t.practice

local function Step(steps)
    if IncrementRestaurant(steps) then
        RebuildGameTypes()
        EnableWindow("ok", false)
    end
end

local function Ok()
    local type = GetGameTypeSelected()
    if type == "" then
        return
    end
    if not practice then
        SetGameType(type)
        CloseWindow()
        return
    end
    -- "single" first: a flag left from an online game would make this one online.
    SetMultiplayer("single")
    CreateMPGame(type)
    SetMultiplayerLevelTestMode(true)
    DoModal("scripts/loadcustomers.lua")
    DoModal("scripts/game.lua")
    CloseWindow()
end

local function Cancel()
    if not practice then
        SetGameType("cancel")
    end
    CloseWindow()
end

local function Line(name, x, y, w, size)
    return Text({ name = name, x = x, y = y, w = w, h = 28, label = "",
                  font = { kTextFont, size, kCharcoal }, flags = kVAlignCenter })
end

local function Arrow(name, image, x, y, steps)
    return Button({
        name = name, x = x, y = y,
        graphics = { "images/square_" .. image .. "_normal.png", "images/square_" .. image .. "_pressed.png",
                     "images/square_" .. image .. "_hover.png", "images/square_" .. image .. "_pressed.png" },
        command = function() Step(steps) end,
    })
end

local list = { name = "gametypes", x = 40, y = 90, w = 400, h = 300,
               hslider = false, railmid = "images/slider_railmid.png",
               railtop = "images/slider_railtop.png", railbot = "images/slider_railbot.png",
               sliderimage = "images/slider_handle.png",
               Line("okdisabled", 0, 270, 300, 16) }
for r = 1, 4 do
    local y = (r - 1) * 66
    table.insert(list, Button({ name = "button_" .. r, x = 0, y = y, type = 1,
        graphics = { "images/offer_button_normal.png", "images/offer_button_pressed.png",
                     "images/offer_button_hover.png", "images/offer_button_pressed.png" },
        Text({ name = "gamename_" .. r, w = 210, h = 53, label = "",
               font = { kTextFont, 18, kCream }, flags = kHAlignCenter + kVAlignCenter }) }))
    table.insert(list, Line("gamemode_" .. r, 220, y, 150, 16))
    table.insert(list, Line("tablemode_" .. r, 220, y + 20, 150, 14))
    table.insert(list, Line("difficulty_" .. r, 220, y + 38, 150, 14))
end

MakeDialog({
    name = "creategame",
    Bitmap({ name = "room", image = "images/mainmenu_background.png" }),
    Window({
        name = "creategamepanel",
        x = 0, y = 0, w = 800, h = 600,
        ChooseMPRestaurant({
            name = "restaurantchooser", x = 0, y = 0, w = 320, h = 600,
            restaurantx = 10, restauranty = 110, restaurantw = 300, restauranth = 225,
            -- The name on a plate of its own, clear of the window sill's flowers behind it.
            Bitmap({ name = "restaurant_plate", x = 10, y = 342, image = "images/field_well.png",
                     alpha = true }),
            Text({ name = "restaurant_name", x = 50, y = 342, w = 220, h = 36, label = "",
                   font = { kTextFont, 20, kCharcoal }, flags = kHAlignCenter + kVAlignCenter }),
            Bitmap({ name = "restaurant_icon", x = 110, y = 390 }),
            Arrow("restaurantleft", "left", 10, 342, -1),
            Arrow("restaurantright", "right", 270, 342, 1),
        }),
        Window({
            name = "mpchoosegametypewin",
            x = 320, y = 30, w = 480, h = 540,
            Bitmap({ name = "panel", image = "images/intro_panel.png", alpha = true }),
            Text({ name = "mppickgametypeinfo", x = 40, y = 20, w = 400, h = 60, label = "",
                   font = { kTextFont, 20, kCharcoal }, flags = kHAlignCenter + kVAlignCenter }),
            ChooseGameType(list),
            -- What shows while "ok" is off: its face held down, the label greyed.
            Window({
                name = "okoff",
                x = 60, y = 460, w = 170, h = 60,
                Bitmap({ name = "okoffface", image = "images/dialog_button_pressed.png",
                         alpha = true }),
                Text({ name = "okofflabel", x = 0, y = 2, w = 170, h = 53,
                       label = "DIALOG_OK",
                       font = { kTextFont, 24, Color(150, 140, 130) },
                       flags = kHAlignCenter + kVAlignCenter }),
            }),
            DialogButton("ok", "DIALOG_OK", 60, 460, { command = Ok }),
            DialogButton("cancel", "mplobby_cancel", 250, 460, { cancel = true, command = Cancel }),
        }),
    }),
})
DoFitToChildren()
EnableWindow("ok", false)
