-- The window description language: constants, style entries, window trees and the modal
-- loops that every screen and dialog script is written in. Runs once in the window script's
-- state, after the window types are registered and before any other script. It calls only
-- the window script's functions, DebugOut, _SetState and the base, coroutine and table
-- libraries.
--
-- Every wait suspends the window script's one coroutine; the window system resumes it with a
-- message, a button command, both, or nothing after a delay.

LUA_PATH = "?;../?;../../?"

-- Alignment, button kinds, layout codes.
kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8
kPush = 0
kToggle = 1
kRadio = 2
kAllLayers = -1
kCenter = 80000
kMax = 160000
kDefault = 128
kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

-- Message types.
kGeneric = 0
kCloseWindow = 1
kDefaultAction = 2
kButtonPress = 3
kPressAnyKey = 4
kQuitNow = 5
kModalClosed = 6
kTextEditChanged = 7
kCommandOnly = 8
kSliderValChanged = 9
kSliderMouseUp = 10
kSliderPageUp = 11
kSliderPageDown = 12
kUserMessageBase = 1000

-- Configuration keys, for GetConfig and IsEnabled.
kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kRestartButton = "restartbutton"
kSystemMode = "systemmode"
kCheatMode = "cheatmode"
kComputerId = "computerid"
kInstallKey = "installkey"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

gReturnValue = nil
idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}

function Color(r, g, b, a)
    if not a then
        a = 255
    end
    return { r / 255, g / 255, b / 255, a / 255 }
end

function FColor(r, g, b, a)
    if not a then
        a = 1
    end
    return { r, g, b, a }
end

-- gParent is a stack whose front is its first entry.
function Push(window)
    table.insert(gParent, 1, window)
end

function Pop()
    table.remove(gParent, 1)
end

-- Window trees.

function Creating(type, table)
end

function CustomCreator(s)
end

function DoWindow(window)
    window.beginGroup = gBeginGroup
    gBeginGroup = 0
    GenericCreate(window)
    MakeDialog(window)
    PopWindow()
end

function DoDialogCommand(i, cmd)
    cmd()
end

-- Runs the entries of a list in the current window. A plain loop rather than a library
-- iterator, so that an entry may wait: the coroutine cannot yield across a C function.
function MakeDialog(list)
    local style = gCurrentDefaultStyle
    if type(list.name) == "string" and list.name ~= "" then
        SetWindowName(list.name)
    end
    local count = table.getn(list)
    for i = 1, count do
        DoDialogCommand(i, list[i])
    end
    local typename = list.typename
    gCurrentDefaultStyle = style
    if typename then
        PostCreate(list, typename)
    end
end

function Group(t)
    return function()
        MakeDialog(t)
    end
end

function FitToChildren()
    return function()
        DoFitToChildren()
    end
end

function SelectLayer(layer)
    return function()
        DoSelectLayer(layer)
    end
end

function SetBeginGroup(style)
    gBeginGroup = 1
end

function BeginGroup()
    return function()
        SetBeginGroup()
    end
end

function SetDefault(default)
    return function()
    end
end

-- Styles. A value is looked up in the window's table, then in the default style, then along
-- the default style's chain of parents; false counts as missing.

function GetTag(tab, tag, traverseParents)
    local value = tab[tag]
    if value then
        return value
    end
    if not traverseParents then
        return GetTag(gCurrentDefaultStyle, tag, true)
    end
    if tab.parent then
        return GetTag(tab.parent, tag, true)
    end
    return nil
end

function SetDefaultStyle(style)
    gCurrentDefaultStyle = style
end

function SetStyle(style)
    return function()
        SetDefaultStyle(style)
    end
end

-- True when style is the default style or one of its parents.
local function InDefaultChain(style)
    local link = gCurrentDefaultStyle
    while link do
        if link == style then
            return true
        end
        link = link.parent
    end
    return false
end

-- A style already on the default chain is consulted already; linking it again would make
-- the chain a loop, and every lookup in it endless.
function AppendStyle(style)
    return function()
        if InDefaultChain(style) then
            DebugOut("AppendStyle: the style is already in use; left as it is")
            return
        end
        style.parent = gCurrentDefaultStyle
        SetDefaultStyle(style)
    end
end

-- Layout.

function DistributeX(number)
    local t = {}
    for i = 1, number do
        t[i] = i / (number + 1) * gDialogWidth
    end
    return t
end

function DistributeY(number)
    local t = {}
    for i = 1, number do
        t[i] = i / (number + 1) * gDialogHeight
    end
    return t
end

-- Windows by name.

function SetFocus(name)
    RealSetFocus(name)
end

function GetString(id, p1, p2, p3, p4, p5)
    if p1 == nil then p1 = "" end
    if p2 == nil then p2 = "" end
    if p3 == nil then p3 = "" end
    if p4 == nil then p4 = "" end
    if p5 == nil then p5 = "" end
    return _GetString(id, p1, p2, p3, p4, p5)
end

function SetBitmap(name, image, scale)
    if scale == nil then
        scale = 1
    end
    _SetBitmap(name, image, scale)
end

function SetState(key, value)
    if type(value) == "boolean" then
        if value then value = 1 else value = 0 end
    end
    _SetState(tostring(key), tostring(value))
end

function RegisterHotkey(hotkey, buttonName)
    if hotkey and buttonName then
        _RegisterHotkey(hotkey, buttonName)
    end
end

-- Messages and waiting.

function Yield()
    return coroutine.yield()
end

-- The one waiting primitive. Messages that came while nobody waited are taken first, newest
-- first; a button command runs here, inside the waiting script.
function WaitForMessage(delay, deferQueue)
    if not deferQueue and table.getn(gMessageQueue) > 0 then
        return table.remove(gMessageQueue)
    end
    local message, command
    if delay then
        message, command = HandleGetMessage(delay)
    else
        message, command = HandleGetMessage()
    end
    if command then
        if type(command) == "function" then
            gYieldResult = command()
        end
    elseif table.getn(gCommandQueue) > 0 then
        local queued = table.remove(gCommandQueue)
        if type(queued) == "function" then
            gYieldResult = queued()
        end
    end
    return message
end

-- Waits for the close of one modal window. A close that another wait took is found in
-- gClosedWindows, also when it came before this wait began.
function WaitForCloseMessage(id)
    while true do
        if gClosedWindows[id] then
            gClosedWindows[id] = nil
            return
        end
        local message = WaitForMessage()
        if message then
            gLastMessage = message
            if message.type == kModalClosed then
                if message.name == id then
                    return
                end
                if message.name then
                    gClosedWindows[message.name] = true
                end
            end
        end
    end
end

-- Waits time milliseconds; messages that come meanwhile are kept for the next wait, except a
-- key or click that ends the pause when waitForKey is set.
function Pause(time, waitForKey)
    if waitForKey == nil then
        waitForKey = false
    end
    local endTime = GetTimer() + time
    while true do
        local remaining = endTime - GetTimer()
        -- A delay below zero would be read as an unsigned wait of about seven weeks.
        if remaining <= 0 then
            return
        end
        local message = WaitForMessage(remaining, true)
        if message then
            if waitForKey and message.type == kPressAnyKey then
                return
            end
            table.insert(gMessageQueue, message)
        end
    end
end

function FlushMessages()
    while HandleGetMessage(1) do
    end
    gCommandQueue = {}
    gMessageQueue = {}
end

-- Runs assets/<name> through the file layer, from Lua, so the script may wait inside it.
function ReadFile(fileToRead)
    local chunk, message = loadfile("assets/" .. fileToRead)
    if not chunk then
        error(message, 2)
    end
    return chunk()
end

-- Modal windows.

function ModalReturn(value)
    gReturnValue = value
end

function CloseWindow(param)
    PostMessage(CreateCloseMessage())
    if param then
        ModalReturn(param)
    end
end

function PopModal(r)
    DoPopModal(r)
end

function SwapToModal(name)
    ClearModalChildren()
    ReadFile(name)
    DoFitToChildren()
end

local function TakeReturnValue()
    local value = gReturnValue
    gReturnValue = nil
    return value
end

function DoModal(fileToRead)
    local id = PushModal(fileToRead)
    ReadFile(fileToRead)
    DoFitToChildren()
    WaitForCloseMessage(id)
    return TakeReturnValue()
end

function DisplayDialog(t)
    local script = t and t[1]
    if not script or script == "" then
        DebugOut("DisplayDialog called with empty script; aborting")
        return
    end
    local id = PushModal(script)
    gDialogTable = t
    ReadFile(script)
    WaitForCloseMessage(id)
    return TakeReturnValue()
end

-- Returns when the window it opens is popped, or a window below it with it.
function DoMainWindow(fileToRead)
    PushModal(fileToRead)
    local depth = GetWindowDepth()
    ReadFile(fileToRead)
    DoFitToChildren()
    repeat
        local message = WaitForMessage()
        if message then
            gLastMessage = message
        end
    until GetWindowDepth() < depth
end

-- A movie, or else a still image for time milliseconds; a key or click cuts either short
-- unless the default style sets disableAbort. The splash window is popped on every path.
function DisplaySplash(splashMovie, splashGraphic, time)
    local id = PushModal("DisplaySplash")
    local translate = GetTag({}, "translate") or false
    local allowInput = GetTag({}, "allowInput") or false
    local moviePlaying = StartMovie(splashMovie or "", translate, allowInput)
    local endTime = GetTimer() + (time or 0)
    local disableAbort = GetTag({}, "disableAbort") or false

    if not moviePlaying then
        local overlay = GetTag({}, "splashoverlay") or Group({})
        if not splashGraphic then
            PopModal(id)
            return
        end
        MakeDialog({ Bitmap({ name = "splashimage", image = splashGraphic, overlay }) })
        UpdateWindow()
        Pause(50)
        UpdateWindow()
        Pause(50)
    end

    if moviePlaying or ImageLoaded("splashimage") then
        while true do
            local message = WaitForMessage(1)
            if not moviePlaying and GetTimer() > endTime then
                break
            end
            if message then
                local kind = message.type
                if kind == kCloseWindow then
                    break
                end
                if kind == kModalClosed then
                    if message.name == id then
                        break
                    end
                    if message.name then
                        gClosedWindows[message.name] = true
                    end
                end
                if not disableAbort and kind == kPressAnyKey then
                    break
                end
            end
            if moviePlaying and not IsMoviePlaying() then
                break
            end
        end
    end

    if moviePlaying then
        StopMovie()
    end
    PopModal(id)
end
