-- A player's name: a new player's ({ mode = "new" }) or a new name for the player in slot
-- n ({ mode = "rename", slot = n }). OK shows only while the field holds a name; a name
-- that is empty, only blanks or already a player's, or a player beyond the profile's ten,
-- is refused with a message and the dialog stays open.
require("scripts/ui.lua")

local kMaxPlayers = 10
local t = gDialogTable or {}
local renaming = t.mode == "rename"
local slot = t.slot or GetCurrentUser()
local oldName = renaming and GetIndexedUserName(slot) or ""

-- IsNameInUse leaves the current player out: a new player may not take that name either,
-- nor a renamed one another player's.
local function NameTaken(name)
    if IsNameInUse(name) then
        return true
    end
    for i = 0, GetNumUsers() - 1 do
        if i ~= (renaming and slot or -1) and GetIndexedUserName(i) == name then
            return true
        end
    end
    return false
end

local function Refuse(body)
    DisplayDialog({ "scripts/ok.lua", body = body, title = "" })
    SetFocus("nameedit")
end

local function Accept()
    local name = GetWindowText("nameedit")
    if renaming and name == oldName then
        CloseWindow()
        return
    end
    if not string.find(name, "%S") or name == GetString("entername_field") then
        Refuse("entername_empty")
        return
    end
    if NameTaken(name) then
        Refuse("entername_inuse")
        return
    end
    if renaming then
        SetUserName(slot, name)
    elseif GetNumUsers() >= kMaxPlayers then
        Refuse("entername_full")
        return
    else
        CreateNewUser(name)
    end
    CloseWindow()
end

-- The first player is asked before any screen shows: the menu's room behind the dialog.
local firstPlayer = GetCurrentUser() < 0

MakeDialog({
    name = "entername",
    firstPlayer and Bitmap({ name = "room", image = "images/mainmenu_background.png" })
        or Group({}),
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    EnterNameWindow({
        name = "namewindow",
        x = 190, y = 170, w = 420, h = 230,
        Bitmap({ name = "panel", image = "images/nameentry_dialog.png", alpha = true }),
        Text({
            name = "title",
            x = 0, y = 2, w = 420, h = 56,
            label = OutlinedLabel("entername_title", kDeepTerracotta, 2),
            font = { kTextFont, 28, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "prompt",
            x = 40, y = 62, w = 340, h = 30,
            label = "entername_prompt",
            font = { kTextFont, 18, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        -- In the well of the dialog's picture (tools/menuassets), 12 pixels clear of its sides.
        TextEdit({
            name = "nameedit",
            x = 52, y = 96, w = 316, h = 40,
            label = renaming and oldName or GetString("entername_field"),
            clearinitial = not renaming,
            enablewindow = "enterok",
            length = 24,
            utf8 = true,
            font = { kTextFont, 24, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        SmallButton("enterok", "entername_ok", renaming and 65 or 145, 160, {
            default = true, command = Accept,
        }),
        SmallButton("entercancel", "entername_cancel", 225, 160, { cancel = true, close = true }),
    }),
})
DoFitToChildren()
-- The first player has no one to go back to.
if not renaming and firstPlayer then
    EnableWindow("entercancel", false)
end
SetFocus("nameedit")
