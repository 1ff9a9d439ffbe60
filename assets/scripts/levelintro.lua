-- The level intro: a card over the dimmed restaurant with the level's text, its goal and
-- expert score (or the tutorial's note) and its picture. The game fills and slides the card;
-- "letsplay" sends it away and the level starts.
require("scripts/ui.lua")

MakeDialog({
    LevelIntro({
        name = "levelintrowin",
        x = 0, y = 0, w = 800, h = 600,
        Bitmap({
            name = "introbackground",
            x = 160, y = 30,
            image = "images/intro_panel.png",
            alpha = true,
            Text({
                name = "title",
                x = 0, y = 2, w = 480, h = 64,
                label = OutlinedLabel("INTRO_TITLE", kDeepTerracotta, 2),
                font = { kTextFont, 30, kCream },
                flags = kHAlignCenter + kVAlignCenter,
            }),
            CardText("careerintro", "#", 84, 100, 19, kCharcoal),
            -- The endless shift's card in place of the career's texts.
            CardText("endlessshiftintro", "endlessshifttutorial", 84, 100, 19, kCharcoal),
            CardText("tutoriallevel", "INTRO_TUTORIAL", 192, 64, 19, kCharcoal),
            CardText("goal", "#<b>" .. GetIntroGoal() .. "</b>", 192, 36, 24, kCharcoal),
            CardText("expert", "#" .. GetIntroExpert(), 230, 30, 19, kCharcoal),
            -- The picture is centred 380 pixels below the window's top.
            Doodle({ name = "doodle", x = 0, y = 0, w = 480, h = 460 }),
            DialogButton("letsplay", "INTRO_LETSPLAY", 155, 466, { default = true }),
        }),
    }),
})
