-- The two-player chat: a band that slides in along the bottom edge of the screen, below the
-- cards' buttons, with the conversation (two lines, the arrows move through older ones), the
-- entry (Enter or the send arrow sends) and the buttons that fold and unfold it. The open
-- button blinks while a line arrived with the chat folded. The container travels from screen
-- to screen with the chat; during play the HUD has the chat and the fold buttons are hidden.
require("scripts/ui.lua")

local kChatFont = { kTextFont, 13, kCream }
local kEntryFont = { kTextFont, 14, kCharcoal }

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

-- One of the front end's 40 x 40 square buttons.
local function Square(name, image, x, y, command)
    local path = "images/square_" .. image
    return Button({
        name = name, x = x, y = y,
        graphics = { path .. "_normal.png", path .. "_pressed.png", path .. "_hover.png" },
        sound = "sounds/click.ogg",
        rolloversound = "sounds/hover.ogg",
        command = command,
    })
end

function MakeChatWindow()
    MakeDialog({
        MovingWindow({
            name = "movingchatwindow",
            x = 0, y = 558, w = 800, h = 42,
            dirY = 1,
            startoff = 1,
            -- Apart from the chat, so that the open button stays when the chat is folded;
            -- before it, so that the chat finds them when it is built.
            Window({
                name = "chatfoldbuttons",
                x = 744, y = 0, w = 56, h = 42,
                Bitmap({ name = "chatfoldband", w = 56, h = 42, image = "images/dim.png",
                         alpha = true, scale = 100 }),
                Square("mpclosechat", "close", 4, 1, function() FoldChat(true) end),
                Square("mpcloseopen", "up", 4, 1, function() FoldChat(false) end),
                -- Over the open button: the blink that says a line arrived.
                Bitmap({ name = "chatflash", x = 4, y = 1, image = "images/square_up_hover.png",
                         alpha = true }),
            }),
            ChatWindow({
                name = "mpchatwindow",
                x = 0, y = 0, w = 744, h = 42,
                Bitmap({ name = "chatband", w = 744, h = 42, image = "images/dim.png",
                         alpha = true, scale = 100 }),
                Text({ name = "chatoutput", x = 8, y = 1, w = 250, h = 40, label = "",
                       font = kChatFont }),
                Bitmap({ name = "chatwell", x = 262, y = 3, image = "images/field_well.png",
                         alpha = true }),
                TextEdit({ name = "chatentry", x = 268, y = 5, w = 288, h = 32, length = 200,
                           utf8 = true, font = kEntryFont }),
                Square("chatsend", "right", 566, 1, function() ChatSendButton() end),
                Square("chatup", "up", 610, 1, function() ChatArrow(false) end),
                Square("chatdown", "down", 654, 1, function() ChatArrow(true) end),
            }),
        }),
    })
    if GetBoolSetting("chatclosed", false) then
        EnableWindow("mpchatwindow", false)
    end
    SlideMovingWindow("movingchatwindow", true)
end

