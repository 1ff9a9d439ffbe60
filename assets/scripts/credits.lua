-- The credits: the project's thanks from "credits.txt" rising over sparkles on the stage of
-- the backdrop, in a loop; "back" (also Escape) returns to the menu.
require("scripts/ui.lua")

-- A light terracotta for the headings: it reads on the dark stage.
local kHeaderTerracotta = Color(232, 130, 96)

MakeDialog({
    name = "credits",
    Bitmap({ name = "background", image = "images/credits_background.png" }),
    CreditsWindow({
        name = "creditswindow",
        x = 140, y = 92, w = 520, h = 400,
        file = "credits.txt",
        font = kTextFont,
        fontsize = 18,
        fontcolor = kCream,
        headercolor = kHeaderTerracotta,
        columngap = 10,
        columnwidth = 250,
        -- About a minute for the whole text, after a moment's rest on the first lines.
        time = 60000,
        intropause = 2500,
    }),
    DialogButton("back", "credits_back", 315, 500, { close = true, default = true, cancel = true }),
})
