-- The developers' editors menu, opened from the main menu in cheat mode. Each entry sets the
-- game mode and the level mode first: the level editor edits what the profile names. Closing
-- the menu puts the profile back to its defaults. The picker below the panel chooses the
-- restaurant the editor opens at (the editor's screen steps to it).
require("scripts/ui.lua")
require("scripts/editors/lists.lua")

-- The picker's own functions, kept once it exists: the editor made later takes over the
-- global IncrementRestaurant, and the picker's buttons must still reach the picker after it.
local pickerStep, pickedRestaurant

local function Edit(gameMode, levelMode, oneOffLevel)
    SetDefaultGameSettings()
    SetCurrentGameMode(gameMode)
    SetLevelMode(levelMode)
    if oneOffLevel then
        SetOneOffLevelName(oneOffLevel)
    end
    -- Two-player levels read as the two-player game reads them.
    SetMultiplayerLevelTestMode(levelMode == 2)
    gEditorRestaurant = pickedRestaurant()
    DoModal("scripts/editors/leveleditor.lua")
end

local function Close()
    SetDefaultGameSettings()
    CloseWindow()
end

MakeDialog({
    name = "scripts/editors/editors.lua",
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    Bitmap({ name = "panel", x = 160, y = 140, image = "images/dialog_panel.png", alpha = true }),
    Text({
        name = "title",
        x = 160, y = 150, w = 480, h = 40,
        label = OutlinedLabel("mainmenu_editors", kDeepTeal, 2),
        font = { kTextFont, 28, kCream },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    DialogButton("careerlevels", "#Career levels", 220, 200, {
        command = function() Edit(0, 0) end,
    }),
    DialogButton("expertlevel", "#Expert level", 410, 200, {
        -- The expert level is a one-off level: the first restaurant's, which the editor opens.
        command = function()
            Edit(0, 1, GetRestaurantFolder(GetCurrentRestaurantName()) .. "/levels/expertlevel.xml")
        end,
    }),
    DialogButton("endlesslevels", "#Endless levels", 220, 270, {
        command = function() Edit(1, 0) end,
    }),
    DialogButton("twoplayerlevel", "#Two players", 410, 270, {
        -- The level is chosen by name from the current level pack.
        command = function() DoModal("scripts/editors/levelnames.lua") end,
    }),
    DialogButton("customereditor", "#Customers", 315, 334, {
        command = function() DoModal("scripts/editors/customereditor.lua") end,
    }),
    DialogButton("back", "#Back", 315, 400, { cancel = true, command = Close }),
    FillWindow({ name = "pickerback", x = 250, y = 468, w = 300, h = 124, r = 0.18, g = 0.16, b = 0.15 }),
    Bitmap({ name = "restaurant_icon", x = 256, y = 474, alpha = true }),
    Text({
        name = "restaurant_name",
        x = 372, y = 480, w = 172, h = 40,
        label = "",
        font = { kTextFont, 18, kCream },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    EditorStepButton("restaurantback", "-", 410, 534, function() pickerStep(-1) end),
    EditorStepButton("restaurantnext", "+", 476, 534, function() pickerStep(1) end),
    LevelEditorRestaurantPicker({ name = "restaurantpicker" }),
})

pickerStep = IncrementRestaurant
pickedRestaurant = GetRestaurant
