-- What the editors' screens share. The short lists: five name buttons "gamebutton_1" to "gamebutton_5" and a slider.
-- The list's window fills the labels; pressing a button calls pick with the button's index,
-- 0 to 4, which the screen passes to the list's own functions. The buttons are the player
-- tabs at half their size, or at the scale given for longer names.
require("scripts/ui.lua")

-- A narrow step button ("-", "+", "go", ...).
function EditorStepButton(name, text, x, y, command)
    return TextDropButton({
        name = name,
        x = x, y = y,
        graphics = {
            "images/checkbox_off.png",
            "images/checkbox_off_hover.png",
            "images/checkbox_off_hover.png",
        },
        sound = "sounds/click.ogg",
        command = command,
        Text({
            name = "label", w = 34, h = 34,
            label = "#<b>" .. text .. "</b>",
            font = { kTextFont, 16, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
    })
end

function EditorList(type, name, x, y, pick, scale)
    scale = scale or 0.5
    local width = 300 * scale
    local kRowHeight = 40 * scale + 2
    local list = {
        name = name,
        x = x, y = y, w = width + 30, h = 5 * kRowHeight,
        hslider = false,
        railtop = "images/slider_railtop.png",
        railmid = "images/slider_railmid.png",
        railbot = "images/slider_railbot.png",
        sliderimage = "images/slider_handle.png",
        sliderrollimage = "images/slider_handle_hover.png",
        -- Clipped to the list.
        Bitmap({ image = "images/dim.png", alpha = true, scale = 100 }),
    }
    for i = 1, 5 do
        table.insert(list, Button({
            name = "gamebutton_" .. i,
            x = 0, y = (i - 1) * kRowHeight,
            scale = scale,
            graphics = {
                "images/playertab_off.png",
                "images/playertab_on.png",
                "images/playertab_off_hover.png",
            },
            sound = "sounds/click.ogg",
            command = function() pick(i - 1) end,
            Text({
                name = "label", w = width, h = 40 * scale, label = "#",
                font = { kTextFont, 12, kCharcoal },
                flags = kHAlignCenter + kVAlignCenter,
            }),
        }))
    end
    -- Made when the parent is: a list type may be registered by the window that holds it.
    return function() _G[type](list)() end
end

-- Puts text into the text field that had the focus last, when its name begins with prefix.
function PickInto(prefix, text)
    local target = GetPickTarget()
    if string.sub(target, 1, string.len(prefix)) == prefix then
        SetWindowText(target, text)
    end
end
