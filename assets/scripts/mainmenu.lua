-- The main menu: the café's front room with the title on its sign, and the menu's buttons.
require("scripts/ui.lua")

MakeDialog({
    name = "mainmenu",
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
    MenuButton("howto", "MENU_HOWTO", 270, 262, {
        command = function() DoModal("scripts/howtoplay.lua") end,
    }),
    MenuButton("quit", "MENU_QUIT", 270, 346, { close = true }),
    Text({
        name = "version",
        x = 300, y = 572, w = 200, h = 22,
        label = "#" .. GetString("MENU_VERSION", GetConfig(kGameVersion, "")),
        font = { kTextFont, 14, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
    }),
})
