-- The two-player intro: the card says what kind of shift is played and shows its picture.
-- The game fills and slides the card; "letsplay" sends it away, online only once both
-- players pressed it, and the two hidden notes tell who is still waiting for whom.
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
                label = OutlinedLabel("MPINTRO_TITLE", kDeepTerracotta, 2),
                font = { kTextFont, 30, kCream },
                flags = kHAlignCenter + kVAlignCenter,
            }),
            CardText("endlessshiftintro", "#", 84, 120, 19, kCharcoal),
            -- The picture is centred 380 pixels below the window's top. The notes and the
            -- button stand above the chat's panel, which comes along online.
            Doodle({ name = "doodle", x = 0, y = 0, w = 480, h = 460 }),
            CardText("mpiamwaiting", "MPINTRO_IAMWAITING", 366, 40, 18, kDeepTerracotta),
            CardText("mpyouarewaiting", "MPINTRO_YOUAREWAITING", 366, 40, 18, kDeepTerracotta),
            DialogButton("letsplay", "INTRO_LETSPLAY", 155, 420, { default = true }),
        }),
    }),
})
EnableWindow("mpiamwaiting", false)
EnableWindow("mpyouarewaiting", false)

-- The chat comes along onto this screen in an online game.
if MultiPlayerGame(false) and AdoptChatWindow then
    AdoptChatWindow()
    -- Play hid them; the HUD's line would show through under the chat.
    EnableWindow("chatfoldbuttons", true)
    if ShowHudChat then
        ShowHudChat(false)
    end
end
