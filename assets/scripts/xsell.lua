-- The maker's other games, from "xsell/xsell.xml": a description with its link for each of
-- seven slots, two centred lines and the site's button. The window fills and places them;
-- a link in a description presses the slot's button, which opens the game's page.
require("scripts/ui.lua")

local kSlotTop = 64
local kSlotStep = 46

local window = {
    name = "xsell",
    x = 190, y = 46, w = 420, h = 500,
    Bitmap({ name = "panel", image = "images/player_dialog.png", alpha = true }),
    Text({
        name = "title",
        x = 0, y = 2, w = 420, h = 56,
        label = OutlinedLabel("mainmenu_moregames", kDeepTerracotta, 2),
        font = { kTextFont, 28, kCream },
        flags = kHAlignCenter + kVAlignCenter,
    }),
}
for n = 1, 7 do
    local y = kSlotTop + (n - 1) * kSlotStep
    table.insert(window, Text({
        name = "descrip" .. n,
        x = 24, y = y, w = 372, h = 42,
        label = "#",
        font = { kTextFont, 15, kCharcoal },
        flags = kHAlignLeft + kVAlignCenter,
    }))
    -- Pressed through the description's link; the window centres it on this corner.
    table.insert(window, Button({
        name = "xsellbutton" .. n,
        x = 396, y = y + 21, w = 1, h = 1,
        command = function()
            LaunchGameLink(n)
        end,
    }))
end
table.insert(window, Text({
    name = "centertext1",
    x = 24, y = 388, w = 372, h = 22,
    label = "#",
    font = { kTextFont, 17, kCharcoal },
    flags = kHAlignCenter + kVAlignCenter,
}))
table.insert(window, Text({
    name = "centertext2",
    x = 24, y = 410, w = 372, h = 22,
    label = "#",
    font = { kTextFont, 17, kCharcoal },
    flags = kHAlignCenter + kVAlignCenter,
}))
-- Placed by their centres: the window moves each so that this corner becomes its middle.
table.insert(window, SmallButton("gamesite", "mainmenu_moregames", 120, 470, {
    command = function()
        LaunchGameLink(0)
    end,
}))
table.insert(window, SmallButton("xselldone", "options_done", 250, 448, {
    close = true, default = true, cancel = true,
}))

MakeDialog({
    name = "xsell",
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    XSellWindow(window),
})
DoFitToChildren()
SetupXSell()
