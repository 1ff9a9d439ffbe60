-- Chooses the two-player level the level editor opens: the arrows step through the level
-- packs, a name button puts its level's file name into the name field, and "OK" opens the
-- level of that name in the current pack in the editor.
require("scripts/ui.lua")
require("scripts/editors/lists.lua")

local function LevelFile(name)
    local pack = GetCurrentLevelPack()
    local nested = "downloads/" .. pack .. "/mplevels/" .. pack .. "/" .. name .. ".xml"
    if FileExists(nested) then
        return nested
    end
    return "downloads/" .. pack .. "/mplevels/" .. name .. ".xml"
end

local function Open()
    local name = GetWindowText("nameedit")
    if name == "" then
        return
    end
    local file = LevelFile(name)
    SetDefaultGameSettings()
    SetCurrentGameMode(1)
    SetLevelMode(2)
    SetOneOffLevelName(file)
    SetMultiplayerLevelTestMode(true)
    DoModal("scripts/editors/leveleditor.lua")
    CloseWindow()
end

local function Arrow(name, x, step, picture)
    return Button({
        name = name,
        x = x, y = 214,
        graphics = {
            "images/square_" .. picture .. "_normal.png",
            "images/square_" .. picture .. "_pressed.png",
            "images/square_" .. picture .. "_hover.png",
        },
        sound = "sounds/click.ogg",
        command = function() IncrementLevelPack(step) end,
    })
end

-- The levels are listed as the two-player game names them, by title and file name.
SetLevelMode(2)

MakeDialog({
    name = "scripts/editors/levelnames.lua",
    Bitmap({ name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600 }),
    Bitmap({ name = "panel", x = 160, y = 140, image = "images/dialog_panel.png", alpha = true }),
    Text({
        name = "title", x = 160, y = 144, w = 480, h = 30,
        label = "#Two-player levels",
        font = { kTextFont, 22, kCream },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    Arrow("packback", 250, -1, "left"),
    Arrow("packnext", 510, 1, "right"),
    Text({
        name = "levelpack", x = 300, y = 220, w = 200, h = 28,
        label = "#" .. GetCurrentLevelPack(),
        font = { kTextFont, 16, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    EditorList("LevelNameWindow", "levelnames", 300, 262, function(i) SetLevelName(i) end, 0.6),
    Bitmap({ x = 308, y = 396, image = "images/field_well.png", alpha = true, scale = 0.62 }),
    TextEdit({
        name = "nameedit",
        x = 314, y = 397, w = 176, h = 20,
        label = "",
        length = 40,
        font = { kTextFont, 14, kCharcoal },
        flags = kHAlignLeft + kVAlignCenter,
    }),
    SmallButton("enterok", "#OK", 200, 420, { default = true, command = Open }),
    SmallButton("back", "#Back", 470, 420, { cancel = true, command = function() CloseWindow() end }),
})

EnableWindow("enterok", false)
