-- The two-player level-over card: both scores and who won. Online, "rematch" asks the other
-- player and "cancel" takes the request back; the other side's request shows "accept" and
-- "decline". On one machine "rematch" plays the shift again against the same rival and
-- "tryagain" restarts it. The card shows "quit" (and "tryagain" off line) once it has
-- counted in.
require("scripts/ui.lua")

local function Show(name, on) EnableWindow(name, on) end

MakeDialog({
    LevelOver({
        name = "leveloverwin",
        x = 0, y = 0, w = 800, h = 600,
        Bitmap({
            name = "overbackground",
            x = 160, y = 30,
            image = "images/intro_panel.png",
            alpha = true,
            Text({
                name = "title",
                x = 0, y = 2, w = 480, h = 64,
                label = OutlinedLabel("MPLEVELOVER_TITLE", kDeepTerracotta, 2),
                font = { kTextFont, 30, kCream },
                flags = kHAlignCenter + kVAlignCenter,
            }),
            -- The buttons stand above the chat's panel, which comes along online.
            CardText("mpscore", "#" .. GetMPScoreText(), 90, 150, 21),
            CardText("mpdone", "#<b>" .. GetMPDoneText() .. "</b>", 250, 70, 24),
            CardText("mprematchasked", "MPLEVELOVER_ASKED", 322, 40, 19),
            SmallButton("accept", "MPLEVELOVER_ACCEPT", 95, 366, {
                command = function() Show("accept", false) Show("decline", false)
                    Show("mprematchasked", false) AcceptRematch(true) end,
            }),
            SmallButton("decline", "MPLEVELOVER_DECLINE", 255, 366, {
                command = function() Show("accept", false) Show("decline", false)
                    Show("mprematchasked", false) Show("rematch", true) AcceptRematch(false) end,
            }),
            SmallButton("tryagain", "LEVELOVER_TRYAGAIN", 20, 424, {
                command = function() RestartLevel() end,
            }),
            SmallButton("rematch", "MPLEVELOVER_REMATCH", 175, 424, {
                default = true,
                command = function()
                    if MultiPlayerGame(false) then
                        Show("rematch", false)
                        Show("cancel", true)
                        RequestRematch()
                    else
                        AcceptRematch(true)
                    end
                end,
            }),
            SmallButton("cancel", "MPLEVELOVER_CANCEL", 175, 424, {
                command = function()
                    Show("cancel", false)
                    Show("rematch", true)
                    if CancelRematch then CancelRematch() end
                end,
            }),
            -- The level's metric line is written: the game closes without another.
            SmallButton("quit", "LEVELOVER_QUIT", 330, 424, {
                command = function() PopModal("scripts/game.lua") end,
            }),
        }),
    }),
})

-- The other player asks for a rematch (the game runs this on its "@REMATCH_REQUEST").
function ReceivedRematchRequest()
    Show("rematch", false)
    Show("cancel", false)
    Show("mprematchasked", true)
    Show("accept", true)
    Show("decline", true)
end

for _, name in ipairs({ "accept", "decline", "cancel", "mprematchasked", "tryagain", "quit" }) do
    Show(name, false)
end

-- The chat comes along onto this screen in an online game.
if MultiPlayerGame(false) and AdoptChatWindow then
    AdoptChatWindow()
    -- Play hid them; the HUD's line would show through under the chat.
    EnableWindow("chatfoldbuttons", true)
    if ShowHudChat then
        ShowHudChat(false)
    end
end
