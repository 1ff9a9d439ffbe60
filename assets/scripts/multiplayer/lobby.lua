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

local function Back()
    LanCancel()
    SetDefaultGameSettings()
    EnterMultiplayerMusic(false)
    CloseWindow()
end

local function Field(name, label, x, y, w)
    return Window({
        name = name .. "well",
        x = x, y = y, w = w, h = 44,
        Bitmap({ name = name .. "wellpicture", image = "images/field_well.png", alpha = true,
                 scale = 100, w = w, h = 44 }),
        TextEdit({
            name = name,
            x = 8, y = 2, w = w - 16, h = 40,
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
    Bitmap({ name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600 }),
    Window({
        name = "lobbypanel",
        x = 100, y = 60, w = 600, h = 480,
        Bitmap({ name = "panel", image = "images/dialog_panel.png", alpha = true, scale = 100,
                 w = 600, h = 480 }),
        Text({
            name = "title",
            x = 0, y = 8, w = 600, h = 56,
            label = OutlinedLabel("mplobby_title", kDeepTerracotta, 2),
            font = { kTextFont, 30, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "playername",
            x = 40, y = 66, w = 520, h = 30,
            label = GetIndexedUserName(GetCurrentUser()),
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Field("hostport", tostring(28760), 40, 110, 160),
        SmallButton("hostgame", "mplobby_host", 220, 110, { command = function() Host(false) end }),
        SmallButton("hostrandom", "mplobby_hostrandom", 390, 110, {
            command = function() Host(true) end,
        }),
        Field("joinaddress", "", 40, 180, 330),
        SmallButton("joingame", "mplobby_join", 390, 180, { command = Join }),
        Text({
            name = "status",
            x = 40, y = 240, w = 520, h = 120,
            label = "",
            font = { kTextFont, 18, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        SmallButton("cancel", "mplobby_cancel", 220, 360, { command = function()
            LanCancel()
            ShowStatus()
        end }),
        SmallButton("practice", "mplobby_practice", 60, 420, {
            command = function()
                DisplayDialog({ "scripts/multiplayer/choosegamerestaurant.lua", practice = true })
            end,
        }),
        SmallButton("back", "mplobby_back", 380, 420, { cancel = true, command = Back }),
    }),
})
DoFitToChildren()
ShowStatus()
