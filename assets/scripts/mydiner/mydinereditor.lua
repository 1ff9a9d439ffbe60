-- The diner editor: the player's diner live in the middle, the category's name on its plate
-- under it with the arrows that change the category, and a row of five items of that category
-- at the bottom with the arrows that page through them. A click on an item puts it in the diner
-- at once. "Random" refurnishes everything, "Undo" brings back the diner as it was when the
-- screen opened, "Picture" saves a picture on the desktop and "Done" keeps the diner's picture
-- that the diner windows show.
require("scripts/ui.lua")

local kUi = "mydinerui/"

local function Arrow(stem)
    return { kUi .. stem .. "_a.png", kUi .. stem .. "_c.png", kUi .. stem .. "_b.png" }
end

-- The icon row: five 100 x 100 icons centred 110 apart, the first at x 180, on y 508. The
-- editor places them on this screen; a "New" badge sits on each one's top-right corner.
local kIconX = 180
local kIconSpacing = 110
local kIconY = 508

local entries = {
    Bitmap({ name = "background", image = "images/mainmenu_background.png" }),
    Bitmap({ name = "nameplate", x = 260, y = 4, image = kUi .. "category_plate.png", alpha = true }),
    Text({
        name = "mydinername",
        x = 260, y = 4, w = 280, h = 50,
        label = "#",
        font = { kTextFont, 24, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    Bitmap({ name = "categoryplate", x = 260, y = 394, image = kUi .. "category_plate.png", alpha = true }),
    Text({
        name = "mydinercategory",
        x = 260, y = 394, w = 280, h = 50,
        label = "#",
        font = { kTextFont, 22, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    Button({
        name = "categoryleft", x = 206, y = 396, graphics = Arrow("categoryleft"),
        sound = "sounds/click.ogg",
        command = function() AdvanceCategory(-1) end,
    }),
    Button({
        name = "categoryright", x = 546, y = 396, graphics = Arrow("categoryright"),
        sound = "sounds/click.ogg",
        command = function() AdvanceCategory(1) end,
    }),
    Button({
        name = "iconleft", x = 82, y = 472, graphics = Arrow("iconleft"),
        sound = "sounds/click.ogg",
        command = function() AdvanceIcons(-1) end,
    }),
    Button({
        name = "iconright", x = 678, y = 472, graphics = Arrow("iconright"),
        sound = "sounds/click.ogg",
        command = function() AdvanceIcons(1) end,
    }),
    Bitmap({
        name = "walldecor", x = 14, y = 300, scale = 0.7, image = kUi .. "walldecor_note.png",
        alpha = true,
        Text({
            name = "walldecortext",
            x = 10, y = 12, w = 148, h = 40,
            label = "md_walldecor",
            font = { kTextFont, 12, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
    }),
    SmallButton("random", "md_random", 25, 150, {
        command = function() Randomize() end,
    }),
    SmallButton("undo", "md_undo", 25, 205, {
        command = function() RestoreCurrentSettings() end,
    }),
    SmallButton("picture", "md_picture", 645, 150, {
        command = function()
            if SaveToDesktop("desktop:mydiner.jpg") then
                DisplayDialog({ "scripts/ok.lua", body = "md_picturesaved", title = "" })
            else
                DisplayDialog({ "scripts/ok.lua", body = "md_picturefailed", title = "" })
            end
        end,
    }),
    SmallButton("done", "md_done", 645, 205, {
        cancel = true,
        command = function()
            SaveThumbnail()
            CloseWindow()
        end,
    }),
}

-- The icons come in front of everything the script made, so each badge stands out past its
-- icon's corner.
for n = 0, 4 do
    table.insert(entries, Bitmap({
        name = "new" .. n,
        x = kIconX + n * kIconSpacing + 50 - 30, y = kIconY - 50 - 18,
        image = kUi .. "newitem.png", alpha = true,
    }))
end

-- The diner at 0.55 of the floor's size, in the middle of the screen.
table.insert(entries, MyDinerEditor({
    name = "mydinereditor",
    x = 180, y = 58, w = 440, h = 330,
    iconXPos = kIconX, iconXSpacing = kIconSpacing, iconY1 = kIconY, iconY2 = kIconY,
}))

MakeDialog(entries)

SetWindowText("mydinername", GetMyDinerName())
RecordCurrentSettings()
SetCurrentChoiceMode(0)
