-- The level editor: the floor of the level the profile names, drawn by the window
-- "leveleditorwindow", under panels that show every value of the level. The editor fills the
-- windows by name when a level loads and reads them back before every save, so every window
-- below exists in every mode that reads it, also on hidden pages. "UI" hides the panels to
-- show the whole floor; "back" closes the editor, which saves the level.
require("scripts/ui.lua")
require("scripts/editors/lists.lua")

local kSmall = 13
local kRow = 21
local kEndless = GetCurrentGameMode() == 1
local kTwoPlayer = GetLevelMode() == 2
local kPageSize = 10
local kGroups = 50
local kSections = 9
local gPage = 1
local gScheduleOpen = false

local function Label(text, x, y, w)
    return Text({
        x = x, y = y, w = w, h = kRow,
        label = "#" .. text,
        font = { kTextFont, kSmall, kCream },
        flags = kHAlignLeft + kVAlignCenter,
    })
end

-- A text field of the level's values, in the colour of what can be typed.
local kTyped = Color(255, 214, 120)
local function Field(name, x, y, w)
    return TextEdit({
        name = name,
        x = x + 2, y = y, w = w - 4, h = kRow,
        label = "",
        length = 40,
        font = { kTextFont, kSmall, kTyped },
        flags = kHAlignLeft + kVAlignCenter,
    })
end

-- A labelled field in a panel's row.
local function Value(text, name, y)
    return Group({ Label(text, 6, y, 118), Field(name, 126, y, 116) })
end

-- A shown value that is not read back.
local function Shown(text, name, y)
    return Group({
        Label(text, 6, y, 118),
        Text({
            name = name,
            x = 126, y = y, w = 116, h = kRow,
            label = "",
            font = { kTextFont, kSmall, kCream },
            flags = kHAlignLeft + kVAlignCenter,
        }),
    })
end

-- A check box (toggle) or an option (radio) with its label beside it.
local function Check(name, text, x, y, extra)
    local button = {
        name = name,
        x = x, y = y,
        type = kToggle,
        graphics = {
            "images/checkbox_off.png",
            "images/checkbox_on.png",
            "images/checkbox_off_hover.png",
            "images/checkbox_on_hover.png",
        },
        sound = "sounds/click.ogg",
    }
    for key, value in pairs(extra or {}) do
        button[key] = value
    end
    return Group({ Button(button), Label(text, x + 36, y + 6, 84) })
end

local function Option(name, text, x, y, first)
    return Check(name, text, x, y, { type = kRadio, beginGroup = first })
end

local function Panel(name, x, y, w, h, contents)
    local panel = {
        name = name,
        x = x, y = y, w = w, h = h,
        Bitmap({ w = w, h = h, image = "images/dim.png", alpha = true, scale = 100 }),
    }
    for _, entry in ipairs(contents) do
        table.insert(panel, entry)
    end
    return Window(panel)
end

-- The schedule.

local function ShowPage(n)
    local pages = kEndless and 1 or kGroups / kPageSize
    gPage = (n - 1 + pages) % pages + 1
    for i = 1, pages do
        EnableWindow("schedulepage" .. i, i == gPage)
    end
    SetWindowText("schedulepageval", gPage .. " / " .. pages)
end

-- The schedule takes the panels' place while it is open.
local function ShowPanels(show)
    for _, name in ipairs({ "valuepanel", "stationpanel", "restaurantgroup" }) do
        EnableWindow(name, show)
    end
end

local function OpenSchedule()
    SetupCustomers()
    gScheduleOpen = true
    ShowPanels(false)
    EnableWindow("schedulewindow", true)
    EnableWindow("schedulecustomers", true)
    ShowPage(gPage)
end

local function CloseSchedule()
    if gScheduleOpen then
        RecordCustomers()
        gScheduleOpen = false
    end
    EnableWindow("schedulewindow", false)
    EnableWindow("schedulecustomers", false)
    ShowPanels(true)
end

local function CareerPage(page)
    local rows = {
        name = "schedulepage" .. page,
        x = 0, y = 60, w = 640, h = kPageSize * 26,
    }
    for i = 1, kPageSize do
        local g = (page - 1) * kPageSize + i - 1
        local y = (i - 1) * 26
        table.insert(rows, Label("" .. (g + 1), 10, y, 40))
        table.insert(rows, Field("timeval" .. g, 60, y, 110))
        table.insert(rows, Field("defval" .. g, 180, y, 160))
        table.insert(rows, Field("reserval" .. g, 350, y, 60))
        table.insert(rows, Field("typeval" .. g, 420, y, 200))
    end
    return Window(rows)
end

local function EndlessPage()
    local rows = { name = "schedulepage1", x = 0, y = 60, w = 640, h = kSections * 52 }
    for s = 0, kSections - 1 do
        local y = s * 52
        table.insert(rows, Label("" .. (s + 1), 4, y, 20))
        table.insert(rows, Field("timeval" .. s, 24, y, 70))
        table.insert(rows, Field("goalval" .. s, 24, y + 24, 70))
        for c = 0, 3 do
            local letter = string.char(97 + c)
            table.insert(rows, Field("typeval_" .. letter .. s, 100 + c * 135, y, 130))
            table.insert(rows, Field("freqval_" .. letter .. s, 100 + c * 135, y + 24, 60))
        end
    end
    return Window(rows)
end

local function Schedule()
    local contents = {}
    if kEndless then
        table.insert(contents, Label("gap ms / goal      parties a to d: type / weight", 24, 34, 560))
        table.insert(contents, EndlessPage())
    else
        table.insert(contents, Label("#", 10, 34, 40))
        table.insert(contents, Label("gap ms", 60, 34, 110))
        table.insert(contents, Label("colours", 180, 34, 160))
        table.insert(contents, Label("table", 350, 34, 60))
        table.insert(contents, Label("customer type", 420, 34, 200))
        for page = 1, kGroups / kPageSize do
            table.insert(contents, CareerPage(page))
        end
    end
    table.insert(contents, Label(kEndless and "Sections" or "Groups", 10, 4, 120))
    table.insert(contents,
        EditorStepButton("schedulepageback", "-", 440, 0, function() ShowPage(gPage - 1) end))
    table.insert(contents, Text({
        name = "schedulepageval", x = 476, y = 6, w = 60, h = kRow, label = "#",
        font = { kTextFont, kSmall, kCream }, flags = kHAlignCenter + kVAlignCenter,
    }))
    table.insert(contents,
        EditorStepButton("schedulepagenext", "+", 540, 0, function() ShowPage(gPage + 1) end))
    table.insert(contents, EditorStepButton("scheduleclose", "x", 600, 0, CloseSchedule))
    table.insert(contents, 1, Bitmap({ image = "images/dim.png", alpha = true, scale = 100 }))
    return Panel("schedulewindow", 80, 44, 640, kEndless and 540 or 330, contents)
end

-- The values.

local function CareerValues()
    return {
        Window({
            name = "careerlevelgroup",
            x = 0, y = 0, w = 250, h = 2 * kRow + 4,
            EditorStepButton("levelback", "-", 6, 0, function() IncrementLevel(-1, false) end),
            Text({
                name = "levelval", x = 44, y = 6, w = 40, h = kRow, label = "#",
                font = { kTextFont, 16, kCream }, flags = kHAlignCenter + kVAlignCenter,
            }),
            EditorStepButton("levelnext", "+", 86, 0, function() IncrementLevel(1, false) end),
            Field("gotolevelval", 128, 6, 60),
            EditorStepButton("gotolevel", "go", 192, 0, function() GotoLevel() end),
        }),
        Window({
            name = "bonuslevelgroup",
            x = 0, y = 0, w = 250, h = 2 * kRow + 4,
            Label("Expert level", 6, 6, 200),
        }),
        Shown("restaurant", "careerrestaurantval", 40),
        Value("goal", "goalval", 40 + kRow),
        Value("expert", "expertval", 40 + 2 * kRow),
        Value("leave penalty", "leavepenaltyval", 40 + 3 * kRow),
        Value("snack chance", "snackchanceval", 40 + 4 * kRow),
        Value("doodle", "doodleval", 40 + 5 * kRow),
        Window({
            name = "careerlayoutgroup",
            x = 0, y = 40 + 6 * kRow, w = 250, h = kRow,
            Shown("layout", "layoutval", 0),
        }),
    }
end

local function EndlessValues()
    local values = {
        EditorStepButton("levelback", "-", 6, 0, function() IncrementLevel(-1, false) end),
        Text({
            name = "endlesslevelval", x = 44, y = 6, w = 40, h = kRow, label = "#",
            font = { kTextFont, 16, kCream }, flags = kHAlignCenter + kVAlignCenter,
        }),
        EditorStepButton("levelnext", "+", 86, 0, function() IncrementLevel(1, false) end),
        Shown("restaurant", "endlessrestaurantval", 40),
        Value("stars", "endlessstarsval", 40 + kRow),
        Value("start multiplier", "endlessstartdiffval", 40 + 2 * kRow),
        Value("least multiplier", "endlessmindiffval", 40 + 3 * kRow),
        Value("step ms", "endlesstimerval", 40 + 4 * kRow),
        Value("multiplier step", "endlessdiffdeltaval", 40 + 5 * kRow),
        Value("shift customers", "numcustomersval", 40 + 6 * kRow),
        Check("twoatatime", "two at a time", 6, 40 + 7 * kRow),
    }
    if kTwoPlayer then
        table.insert(values, Value("snack chance", "snackchanceval", 80 + 7 * kRow))
    end
    return values
end

local function Extras(y)
    return {
        Value("shake spill", "shakespillval", y),
        Value("shake length", "shakelengthval", y + kRow),
        Value("shake every", "shakefreqval", y + 2 * kRow),
        Value("four hands for", "handavailval", y + 3 * kRow),
        Value("four hands life", "handlifeval", y + 4 * kRow),
        Value("dash for", "dashbaravailval", y + 5 * kRow),
        Value("dash length", "dashbarlengthval", y + 6 * kRow),
        Value("dash power", "dashbarval", y + 7 * kRow),
    }
end

local function LeftPanel()
    local contents = kEndless and EndlessValues() or CareerValues()
    local y = kEndless and (kTwoPlayer and 106 + 8 * kRow or 84 + 8 * kRow) or 44 + 7 * kRow
    for _, entry in ipairs(Extras(y)) do
        table.insert(contents, entry)
    end
    return Panel("valuepanel", 0, 40, 250, y + 8 * kRow + 6, contents)
end

-- Stations, flags and the layout.

local function StationBox(name, text, kind, index, x, y)
    return Check(name, text, x, y, {
        command = function()
            ToggleStation(kind, index)
        end,
    })
end

local function RightPanel()
    local contents = {
        StationBox("drinkstation", "drinks", 0, 0, 4, 4),
        StationBox("snackstation", "snacks", 1, 0, 124, 4),
        StationBox("dessertstation", "desserts", 2, 0, 4, 40),
        StationBox("mop", "mop", 3, 0, 124, 40),
        StationBox("highchair", "high chairs", 4, 0, 4, 76),
        StationBox("phone", "phone", 5, 0, 124, 76),
        StationBox("podium", "podium", 6, 0, 4, 112),
        StationBox("bench", "bench", 7, 0, 124, 112),
        StationBox("flowerstation", "flowers", 9, 0, 4, 148),
        StationBox("fireplacestation", "fireplace", 10, 0, 124, 148),
        -- Two-player levels have no bars: the editor hides their buttons, and so go their labels.
        StationBox("bar1", kTwoPlayer and "" or "bar 1", 8, 0, 4, 184),
        StationBox("bar2", kTwoPlayer and "" or "bar 2", 8, 1, 124, 184),
        StationBox("bar3", kTwoPlayer and "" or "bar 3", 8, 2, 4, 220),
        Label("grid", 124, 226, 34),
        Field("gridrows", 158, 226, 40),
        Field("gridcols", 202, 226, 40),
    }
    local y = 262
    if kEndless or kTwoPlayer then
        table.insert(contents, Label("layout", 4, y + 6, 60))
        table.insert(contents,
            EditorStepButton("layoutback", "-", 70, y, function() IncrementLayout(-1) end))
        table.insert(contents, Text({
            name = "endlesslayoutnum", x = 106, y = y + 6, w = 30, h = kRow, label = "#",
            font = { kTextFont, kSmall, kCream }, flags = kHAlignCenter + kVAlignCenter,
        }))
        table.insert(contents,
            EditorStepButton("layoutnext", "+", 138, y, function() IncrementLayout(1) end))
        y = y + 38
    end
    if kTwoPlayer then
        table.insert(contents, Label("difficulty", 4, y + 6, 60))
        table.insert(contents,
            EditorStepButton("difficultyback", "-", 70, y, function() IncrementDifficulty(-1) end))
        table.insert(contents, Text({
            name = "mpdifficultyval", x = 106, y = y + 6, w = 60, h = kRow, label = "#",
            font = { kTextFont, kSmall, kCream }, flags = kHAlignCenter + kVAlignCenter,
        }))
        table.insert(contents,
            EditorStepButton("difficultynext", "+", 168, y, function() IncrementDifficulty(1) end))
        y = y + 38
        table.insert(contents, Window({
            name = "mpshiftgroup", x = 0, y = y, w = 250, h = 36,
            Option("mpregularshift", "regular shift", 4, 0, true),
            Option("mpendlessshift", "endless shift", 124, 0, false),
        }))
        y = y + 36
        table.insert(contents, Window({
            name = "mptablegroup", x = 0, y = y, w = 250, h = 36,
            Option("mpassignedtables", "assigned tables", 4, 0, true),
            Option("mpopenfloor", "open floor", 124, 0, false),
        }))
        y = y + 36
    end
    if not kEndless then
        table.insert(contents, Check("flashlight", "flashlight", 4, y))
        table.insert(contents, Check("startdirty", "starts dirty", 124, y))
        y = y + 36
        table.insert(contents, Check("mustcolor", "colours match", 4, y))
        y = y + 36
        table.insert(contents, Window({
            name = "aigroup", x = 0, y = y, w = 250, h = 36,
            Option("ai_comp", "rival", 4, 0, true),
            Option("ai_coop", "helper", 84, 0, false),
            Option("ai_none", "alone", 164, 0, false),
        }))
        y = y + 36
        table.insert(contents, Window({
            name = "tabletypegroup", x = 0, y = y, w = 250, h = 36,
            Option("table_assigned", "assigned", 4, 0, true),
            Option("table_open", "open floor", 124, 0, false),
        }))
        y = y + 36
    end
    return Panel("stationpanel", 550, 40, 250, y + 4, contents)
end

local function Back()
    CloseSchedule()
    CloseWindow()
end

-- The mouse modes, outside the panels so that they stay while "UI" hides them: move, delete,
-- add 2, 4 or 6 seats, chair colour, zone, turn a bar.
local function MouseModes()
    local modes = { "M", "X", "2", "4", "6", "C", "Z", "T" }
    local strip = {
        name = "mousemodes", x = 0, y = 0, w = 268, h = 36,
        FillWindow({ name = "mousemodesback", w = 268, h = 36, r = 0.12, g = 0.11, b = 0.10 }),
    }
    for i, text in ipairs(modes) do
        table.insert(strip, EditorStepButton("mousemode" .. (i - 1), text, 1 + (i - 1) * 33, 1, function()
            SetMouseMode(i - 1)
        end))
    end
    return Window(strip)
end

MakeDialog({
    name = "scripts/editors/leveleditor.lua",
    LevelEditor({
        name = "leveleditorwindow",
        x = 0, y = 0, w = 800, h = 600,
        Window({
            name = "uiwindow",
            x = 0, y = 0, w = 800, h = 600,
            LeftPanel(),
            RightPanel(),
            Panel("restaurantgroup", 256, 40, 288, 40, {
                EditorStepButton("restaurantback", "-", 4, 3, function() IncrementRestaurant(-1) end),
                Text({
                    name = "restaurantval", x = 40, y = 9, w = 208, h = kRow,
                    label = "#" .. GetCurrentRestaurantName(),
                    font = { kTextFont, kSmall, kCream }, flags = kHAlignCenter + kVAlignCenter,
                }),
                EditorStepButton("restaurantnext", "+", 250, 3, function() IncrementRestaurant(1) end),
            }),
            Schedule(),
            -- The customer types by name; a pick goes into the focused type field. Below the
            -- career schedule; in the corner of the taller endless one, over its last rows'
            -- fourth party.
            Window({
                name = "schedulecustomers",
                x = kEndless and 620 or 80, y = kEndless and 488 or 380, w = 180, h = 110,
                EditorList("CustomerWindow", "customerlist", 0, 0, function(i)
                    PickInto("typeval", GetCustomerName(i))
                end),
            }),
        }),
        MouseModes(),
        SmallButton("schedule", "#Schedule", 270, 0, { command = OpenSchedule }),
        SmallButton("save", "#Save", 400, 0, { command = function() SaveLevelData() end }),
        SmallButton("ui", "#UI", 530, 0, { command = function() ShowUI() end }),
        SmallButton("back", "#Back", 670, 0, { command = Back }),
    }),
})

EnableWindow("schedulewindow", false)
EnableWindow("schedulecustomers", false)

-- The editor opens at the first restaurant; step it to the one the editors menu picked, at
-- most once round. Two-player levels take the restaurant of their layout instead.
if gEditorRestaurant and gEditorRestaurant ~= "" and not kTwoPlayer then
    local start = GetCurrentRestaurantName()
    while GetCurrentRestaurantName() ~= gEditorRestaurant do
        IncrementRestaurant(1)
        if GetCurrentRestaurantName() == start then
            break
        end
    end
end
gEditorRestaurant = nil
