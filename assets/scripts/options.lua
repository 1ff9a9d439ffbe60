-- The options: the three volumes on sliders, and boxes for mute and full screen. The window
-- "options" shows the player's settings and moves the sound as a slider moves; the boxes
-- switch through the profile, and "done" (also Escape) keeps the volumes and closes.
require("scripts/ui.lua")

local function Label(name, label, y, x)
    return Text({
        name = name,
        x = x or 30, y = y, w = 160, h = 30,
        label = label,
        font = { kTextFont, 20, kCharcoal },
        flags = kHAlignLeft + kVAlignCenter,
    })
end

local function VolumeSlider(name, y)
    return Slider({
        name = name,
        x = 196, y = y, w = 210, h = 30,
        hslider = true,
        railtop = "images/slider_railtop.png",
        railmid = "images/slider_railmid.png",
        railbot = "images/slider_railbot.png",
        sliderimage = "images/slider_handle.png",
        sliderrollimage = "images/slider_handle_hover.png",
    })
end

-- A check box; a text drop button, as the profile looks the full screen box up as one when
-- the system changes the mode. Its label stands beside it: a button draws only within its
-- own box.
local function CheckBox(name, y, command)
    return TextDropButton({
        name = name,
        x = 30, y = y,
        type = kToggle,
        graphics = {
            "images/checkbox_off.png",
            "images/checkbox_on.png",
            "images/checkbox_off_hover.png",
            "images/checkbox_on_hover.png",
        },
        sound = "sounds/click.ogg",
        rolloversound = "sounds/hover.ogg",
        command = command,
    })
end

local function Done()
    SaveVolumes()
    CloseWindow()
end

MakeDialog({
    name = "scripts/options.lua",
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    OptionsWindow({
        name = "options",
        x = 180, y = 110, w = 440, h = 380,
        Bitmap({ name = "panel", image = "images/options_dialog.png", alpha = true }),
        Text({
            name = "title",
            x = 0, y = 2, w = 440, h = 56,
            label = OutlinedLabel("options_title", kDeepTerracotta, 2),
            font = { kTextFont, 28, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Label("sfxlabel", "options_sfx", 80),
        VolumeSlider("sfxlevelslider", 80),
        Label("musiclabel", "options_music", 126),
        VolumeSlider("musiclevelslider", 126),
        Label("environmentlabel", "options_ambience", 172),
        VolumeSlider("environmentlevelslider", 172),
        CheckBox("mutebox", 222, function()
            ToggleSoundMute()
        end),
        Label("mutelabel", "options_mute", 224, 76),
        CheckBox("fullscreen", 264, function()
            -- A refused switch leaves the box as the display is; a granted one may show in
            -- the display's state only later, so the click's own toggle stands.
            if not ToggleFullScreen() then
                SetButtonToggleState("fullscreen", IsFullScreen())
            end
        end),
        Label("fullscreenlabel", "options_fullscreen", 266, 76),
        DialogButton("done", "options_done", 135, 312, {
            default = true, cancel = true, command = Done,
        }),
    }),
})
DoFitToChildren()
