-- The credits: the project's thanks from "credits.txt" rising over sparkles on the stage of
-- the backdrop, in a loop; "back" (also Escape) returns to the menu.
require("scripts/ui.lua")

-- A light terracotta for the headings: it reads on the dark stage.
local kHeaderTerracotta = Color(232, 130, 96)

MakeDialog({
    name = "credits",
    Bitmap({ name = "background", image = "images/credits_background.png" }),
    -- Over the whole screen: one run scrolls half the laid-out text, the credits and a
    -- window's height of empty lines, so the last line leaves as the run ends when the
    -- credits are no longer than the window. The columns stand even about the middle.
    CreditsWindow({
        name = "creditswindow",
        x = 0, y = 0, w = 800, h = 600,
        file = "credits.txt",
        font = kTextFont,
        fontsize = 18,
        fontcolor = kCream,
        headercolor = kHeaderTerracotta,
        columngap = 100,
        columnwidth = 250,
        -- About a minute for the whole text, after a moment's rest on the first lines.
        time = 60000,
        intropause = 2500,
    }),
    DialogButton("back", "credits_back", 315, 500, { close = true, default = true, cancel = true }),
})
