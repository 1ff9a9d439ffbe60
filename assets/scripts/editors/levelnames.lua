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
    CloseWindow()
    SetDefaultGameSettings()
    SetCurrentGameMode(1)
    SetLevelMode(2)
    SetOneOffLevelName(file)
    SetMultiplayerLevelTestMode(true)
    DoModal("scripts/editors/leveleditor.lua")
end

local function Arrow(name, x, step)
    return SmallButton(name, step < 0 and "#<" or "#>", x, 190, {
        command = function() IncrementLevelPack(step) end,
    })
end

MakeDialog({
    name = "scripts/editors/levelnames.lua",
    Bitmap({ name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600 }),
    Bitmap({ name = "panel", x = 160, y = 140, image = "images/dialog_panel.png", alpha = true }),
    Text({
        name = "title", x = 160, y = 150, w = 480, h = 34,
        label = "#Two-player levels",
        font = { kTextFont, 24, kCream },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    Text({
        name = "levelpack", x = 160, y = 190, w = 480, h = 24,
        label = "#" .. GetCurrentLevelPack(),
        font = { kTextFont, 16, kCream },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    EditorList("LevelNameWindow", "levelnames", 310, 226, function(i) SetLevelName(i) end),
    TextEdit({
        name = "nameedit",
        x = 310, y = 346, w = 180, h = 22,
        label = "",
        length = 40,
        font = { kTextFont, 14, Color(255, 214, 120) },
        flags = kHAlignLeft + kVAlignCenter,
    }),
    SmallButton("enterok", "#OK", 180, 396, { default = true, command = Open }),
    SmallButton("back", "#Back", 490, 396, { cancel = true, command = function() CloseWindow() end }),
})

EnableWindow("enterok", false)
