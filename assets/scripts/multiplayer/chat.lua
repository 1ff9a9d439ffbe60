-- The two-player chat: a panel that slides in at the bottom of the screen with the
-- conversation (two lines, the arrows move through older ones), the entry (Enter or "send"
-- sends) and the buttons that fold and unfold it. The open button blinks while a line
-- arrived with the chat folded. The container travels from screen to screen with the chat.
require("scripts/ui.lua")

local kChatFont = { kTextFont, 14, kCharcoal }

-- Folds or unfolds the chat and remembers it for the player.
local function FoldChat(closed)
    SetBoolSetting("chatclosed", closed)
    EnableWindow("mpchatwindow", not closed)
    EnableWindow("mpclosechat", not closed)
    EnableWindow("mpcloseopen", closed)
    if not closed then
        ClearMPChatFlash()
    end
end

function MakeChatWindow()
    MakeDialog({
        MovingWindow({
            name = "movingchatwindow",
            x = 40, y = 470, w = 720, h = 124,
            dirY = 1,
            startoff = 1,
            SmallButton("mpclosechat", "mpchat_close", 590, 0, {
                command = function() FoldChat(true) end,
            }),
            SmallButton("mpcloseopen", "mpchat_open", 590, 0, {
                command = function() FoldChat(false) end,
            }),
            -- Over the open button: the blink that says a line arrived.
            Bitmap({ name = "chatflash", x = 590, y = 0, image = "images/small_button_hover.png",
                     alpha = true }),
            ChatWindow({
                name = "mpchatwindow",
                x = 0, y = 40, w = 720, h = 84,
                Bitmap({ name = "chatpanel", x = 0, y = 0, w = 720, h = 84,
                         image = "images/dialog_panel.png", alpha = true }),
                Text({ name = "chatoutput", x = 12, y = 6, w = 560, h = 36, label = "",
                       font = kChatFont }),
                Bitmap({ name = "chatwell", x = 8, y = 44, image = "images/field_well.png",
                         alpha = true }),
                TextEdit({ name = "chatentry", x = 14, y = 46, w = 288, h = 32, length = 200,
                           utf8 = true, font = kChatFont }),
                SmallButton("chatsend", "mpchat_send", 320, 42, {
                    command = function() ChatSendButton() end,
                }),
                SmallButton("chatup", "mpchat_up", 580, 2, {
                    command = function() ChatArrow(false) end,
                }),
                SmallButton("chatdown", "mpchat_down", 580, 42, {
                    command = function() ChatArrow(true) end,
                }),
            }),
        }),
    })
    if GetBoolSetting("chatclosed", false) then
        EnableWindow("mpchatwindow", false)
    end
    SlideMovingWindow("movingchatwindow", true)
end
