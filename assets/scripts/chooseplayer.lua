-- Who plays: a tab for each player, the chosen one on, and the buttons that act on the chosen
-- player. The window "players" arranges the tabs and buttons from the profile; the commands
-- here make the changes through the profile, then tell the menu (message 1006) so that its
-- welcome follows.
require("scripts/ui.lua")

kPlayerChanged = 1006

local function Changed()
    SetPlayerChoices()
    PostMessage(CreateNamedMessage(kPlayerChanged, "player"))
end

local function Choose()
    SetCurrentUser(GetCurrentSelectedUser(), true)
    Changed()
    CloseWindow()
end

local function Delete()
    if DisplayDialog({ "scripts/yesno.lua", body = "player_deleteconfirm" }) == true then
        DeleteUser(GetCurrentSelectedUser())
        Changed()
    end
end

local function EditName()
    DisplayDialog({ "scripts/entername.lua", mode = "rename", slot = GetCurrentSelectedUser() })
    Changed()
end

local function NewPlayer()
    DisplayDialog({ "scripts/entername.lua", mode = "new" })
    Changed()
end

local kTabTop = 66
local kTabStep = 33

local function Tab(n)
    return Button({
        name = "button" .. n,
        x = 60, y = kTabTop + n * kTabStep,
        type = kRadio,
        graphics = {
            "images/playertab_off.png",
            "images/playertab_on.png",
            "images/playertab_off_hover.png",
            "images/playertab_on_hover.png",
        },
        sound = "sounds/click.ogg",
        rolloversound = "sounds/hover.ogg",
        Text({
            name = "label",
            x = 44, y = 2, w = 200, h = 32,
            label = "#",
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignLeft + kVAlignCenter,
        }),
    })
end

-- Beside the tab rather than in it: a button shows all its children with each of its looks.
-- Players with an online account; none on this build.
local function OnlineMarker(n)
    return Bitmap({ name = "p1_" .. n, x = 322, y = kTabTop + n * kTabStep + 7,
                    image = "images/online_marker.png", alpha = true })
end

local window = {
    name = "players",
    x = 190, y = 46, w = 420, h = 500,
    Bitmap({ name = "panel", image = "images/player_dialog.png", alpha = true }),
    Text({
        name = "title",
        x = 0, y = 2, w = 420, h = 56,
        label = OutlinedLabel("player_title", kDeepTerracotta, 2),
        font = { kTextFont, 28, kCream },
        flags = kHAlignCenter + kVAlignCenter,
    }),
}
-- The tabs are one radio group.
table.insert(window, BeginGroup())
for n = 0, 9 do
    table.insert(window, Tab(n))
    table.insert(window, OnlineMarker(n))
end
table.insert(window, SmallButton("editname", "player_rename", 10, 404, { command = EditName }))
table.insert(window, SmallButton("delete", "player_delete", 145, 404, { command = Delete }))
table.insert(window, SmallButton("newplayer", "player_new", 280, 404, { command = NewPlayer }))
-- Choose while a player is current, else cancel: one place for the two.
table.insert(window, SmallButton("chooseok", "player_choose", 145, 448, {
    default = true, command = Choose,
}))
table.insert(window, SmallButton("choosecancel", "player_cancel", 145, 448, {
    cancel = true, close = true,
}))

MakeDialog({
    name = "chooseplayer",
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    ChoosePlayerWindow(window),
})
DoFitToChildren()
