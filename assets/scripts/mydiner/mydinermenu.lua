-- The player's own diner: the current diner in miniature (its saved picture, else the live
-- diner), its name between the previous and next diner, and what can be done with it: a new
-- one, edit, rename, delete, play its endless shift. Without a diner only "new" and "back".
-- The map's door opens it through ClickOnDiner().
require("scripts/ui.lua")

-- Heard by every diner window: they rebuild from the current diner.
local kMyDinerScriptChanged = 1006
-- The diner actions, hidden while there is no diner.
local kDinerButtons = { "edit", "rename", "delete", "play", "previous", "next" }

-- A typed name is shown as typed, never read as markup.
local function Escaped(text)
    return (string.gsub(text, "[<\\]", "\\%0"))
end

-- The name, the buttons and the preview after the current diner changed.
local function Show()
    local count = GetNumMyDiners()
    -- With no diner current the index is 0: the first diner becomes current.
    if count > 0 then
        SetCurrentMyDiner(GetCurrentMyDinerIndex())
    end
    local has = count > 0
    for _, name in ipairs(kDinerButtons) do
        EnableWindow(name, has)
    end
    EnableWindow("previous", has and count > 1)
    EnableWindow("next", has and count > 1)
    if has then
        SetWindowText("dinername", Escaped(GetMyDinerName()))
    else
        SetWindowText("dinername", GetString("md_nodiner"))
    end
    PostMessage(CreateNamedMessage(kMyDinerScriptChanged, "mydiner"))
end

local function Step(by)
    local count = GetNumMyDiners()
    if count < 1 then
        return
    end
    SetCurrentMyDiner((GetCurrentMyDinerIndex() + by + count) % count)
    Show()
end

-- The diner's own windows make it the current restaurant; the map's choice comes back when
-- they close.
local function KeepingTheRestaurant(script)
    local restaurant = GetCurrentRestaurantName()
    DoModal(script)
    SetCurrentRestaurantByName(restaurant)
end

-- A name offered, asked for, then the diner created and furnished behind a small card.
local function New()
    local name = MyDinerEnterTextDialog(GetDefaultMyDinerName())
    if not name then
        return
    end
    CreateMyDiner(name)
    KeepingTheRestaurant("scripts/mydiner/dinercreator.lua")
    Show()
end

local function Edit()
    KeepingTheRestaurant("scripts/mydiner/mydinereditor.lua")
    Show()
end

local function Rename()
    local name = MyDinerEnterTextDialog(GetMyDinerName())
    if name then
        ChangeMyDinerName(name)
    end
    Show()
end

local function Delete()
    local body = "#" .. GetString("md_deleteconfirm", Escaped(GetMyDinerName()))
    if DisplayDialog({ "scripts/yesno.lua", body = body }) == true then
        DeleteMyDiner()
    end
    Show()
end

-- The diner's endless shift: the restaurant and the mode the screen was opened with come back
-- when the game returns.
local function Play()
    local mode = GetCurrentGameMode()
    local restaurant = GetCurrentRestaurantName()
    SetCurrentGameMode(1)
    SetCurrentRestaurantByName("mydiner")
    DoModal("scripts/choosedifficulty.lua")
    SetCurrentGameMode(mode)
    SetCurrentRestaurantByName(restaurant)
    Show()
end

local function Arrow(name, side, x, command)
    local art = "images/square_" .. side
    return Button({
        name = name,
        x = x, y = 372,
        graphics = { art .. "_normal.png", art .. "_pressed.png", art .. "_hover.png" },
        sound = "sounds/click.ogg",
        rolloversound = "sounds/hover.ogg",
        command = command,
    })
end

MakeDialog({
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    Bitmap({
        name = "panel",
        x = 160, y = 30,
        image = "images/intro_panel.png",
        alpha = true,
        Text({
            name = "title",
            x = 0, y = 2, w = 480, h = 60,
            label = OutlinedLabel("md_menutitle", kDeepTerracotta, 2),
            font = { kTextFont, 30, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        MyDinerWindow({ name = "mydinerpreview", x = 40, y = 66, w = 400, h = 300 }),
        Arrow("previous", "left", 40, function()
            Step(-1)
        end),
        Text({
            name = "dinername",
            x = 84, y = 372, w = 312, h = 40,
            label = "#",
            font = { kTextFont, 22, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
            padding = 2,
        }),
        Arrow("next", "right", 400, function()
            Step(1)
        end),
        SmallButton("new", "md_new", 20, 424, { command = New }),
        SmallButton("edit", "md_edit", 175, 424, { command = Edit }),
        SmallButton("rename", "md_rename", 330, 424, { command = Rename }),
        SmallButton("delete", "md_delete", 20, 474, { command = Delete }),
        SmallButton("play", "md_play", 175, 474, { default = true, command = Play }),
        SmallButton("back", "md_back", 330, 474, { cancel = true, close = true }),
    }),
})
Show()
