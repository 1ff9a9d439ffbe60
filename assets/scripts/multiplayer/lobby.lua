-- The two-player lobby over a LAN: host a game on a port (chosen or random) or join one by
-- its address, or practise against the computer. While listening or connecting the screen
-- looks at the lobby every 100 ms; once paired both copies ask for the game.
require("scripts/ui.lua")

local kLookMs = 100

local function ShowStatus()
    SetWindowText("status", LanGetStatusText())
    local state = LanGetState()
    EnableWindow("cancel", state == "listening" or state == "connecting")
    return state
end

-- Looks at the lobby until it is neither choosing, listening nor connecting; the messages
-- that come meanwhile are kept for the screen's own wait.
local function Watch()
    while true do
        local state = ShowStatus()
        if state == "paired" then
            LaunchMultiplayer(LanGetGameType())
            return
        end
        if state ~= "choosing" and state ~= "listening" and state ~= "connecting" then
            return
        end
        local message = WaitForMessage(kLookMs, true)
        if message then
            table.insert(gMessageQueue, message)
        end
    end
end

local function Host(random)
    LanHostGame(GetWindowText("hostport"), random)
    Watch()
end

local function Join()
    LanJoinGame(GetWindowText("joinaddress"))
    Watch()
end

-- The two-player lesson against the computer, opened through the customer card as practice
-- opens its games.
local function Tutorial()
    SetMultiplayer("single")
    CreateMPTutorial()
    SetMultiplayerLevelTestMode(true)
    DoModal("scripts/loadcustomers.lua")
    DoModal("scripts/game.lua")
end

local function Back()
    LanCancel()
    SetDefaultGameSettings()
    EnterMultiplayerMusic(false)
    CloseWindow()
end

local function Field(name, label, x, y)
    return Window({
        name = name .. "well",
        x = x, y = y, w = 300, h = 36,
        Bitmap({ name = name .. "wellpicture", image = "images/field_well.png", alpha = true }),
        TextEdit({
            name = name,
            x = 8, y = 0, w = 284, h = 36,
            label = label,
            length = 21,
            font = { kTextFont, 22, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
    })
end

MakeDialog({
    name = "mplobby",
    Bitmap({ name = "room", image = "images/mainmenu_background.png" }),
    Window({
        name = "lobbypanel",
        x = 160, y = 30, w = 480, h = 540,
        Bitmap({ name = "panel", image = "images/intro_panel.png", alpha = true }),
        Text({
            name = "title",
            x = 0, y = 12, w = 480, h = 50,
            label = OutlinedLabel("mplobby_title", kDeepTerracotta, 2),
            font = { kTextFont, 30, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "playername",
            x = 40, y = 64, w = 400, h = 30,
            -- The name as typed: not a key of the string sheet, and no mark-up.
            label = "#" .. tostring(GetIndexedUserName(GetCurrentUser()) or ""):gsub("[\\<]", "\\%0"),
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Field("hostport", tostring(28760), 90, 104),
        SmallButton("hostgame", "mplobby_host", 100, 148, { command = function() Host(false) end }),
        SmallButton("hostrandom", "mplobby_hostrandom", 250, 148, {
            command = function() Host(true) end,
        }),
        Field("joinaddress", "", 90, 204),
        SmallButton("joingame", "mplobby_join", 175, 248, { command = Join }),
        Text({
            name = "status",
            x = 40, y = 292, w = 400, h = 100,
            label = "",
            font = { kTextFont, 18, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        SmallButton("cancel", "mplobby_cancel", 175, 398, { command = function()
            LanCancel()
            ShowStatus()
        end }),
        SmallButton("practice", "mplobby_practice", 25, 466, {
            command = function()
                DisplayDialog({ "scripts/multiplayer/choosegamerestaurant.lua", practice = true })
            end,
        }),
        SmallButton("tutorial", "mplobby_tutorial", 175, 466, { command = Tutorial }),
        SmallButton("back", "mplobby_back", 325, 466, { cancel = true, command = Back }),
    }),
})
DoFitToChildren()
ShowStatus()
-- Newcomers are offered the lesson each time the lobby opens, until they decline it. The
-- offer runs in the lobby's own wait, as a button's command does, woken by a message.
if ShowMPTutorial() then
    table.insert(gCommandQueue, function()
        if DisplayDialog({ "scripts/yesno.lua", title = "mplobby_tutorialoffer_title",
                           body = "mplobby_tutorialoffer" }) == true then
            Tutorial()
        else
            HideMPTutorial(true)
        end
    end)
    PostMessage(CreateNamedMessage(kGeneric, "mplobby_offer"))
end
