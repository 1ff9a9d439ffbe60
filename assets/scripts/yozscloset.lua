-- The wardrobe: the doll on the rug at the left, the rack of the chosen category at the right
-- with the category buttons under it. "Save" keeps the outfit and tells the doll windows to
-- dress again (message 1006); "Cancel" leaves without writing anything.
require("scripts/ui.lua")

local kUi = "yozscloset/ui/"
local kOutfitSaved = 1006

local function Graphics(stem)
    return { kUi .. stem .. "_normal.png", kUi .. stem .. "_pressed.png", kUi .. stem .. "_hover.png" }
end

-- "rackbutton" n shows category n - 1; 0 and 1 only show with the player's own waiter.
local kCategories = { "shoes", "bottom", "top", "apron", "face", "hair", "accessory" }

-- The tray's text for an item without colours to choose; the tray is the parent.
function MakeNoColorsText(key)
    MakeDialog({
        Text({
            name = "nocolors",
            x = 10, y = 8, w = 300, h = 40,
            label = key,
            font = { kTextFont, 16, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
    })
end

local entries = {
    Bitmap({ name = "background", image = kUi .. "closet_background.png" }),
    Text({
        name = "title",
        x = 20, y = 16, w = 360, h = 56,
        label = OutlinedLabel("closet_title", kDeepPlum, 3),
        font = { kTextFont, 40, kCream },
        flags = kHAlignCenter + kVAlignCenter,
    }),
    Button({
        name = "iconleft", x = 420, y = 404, graphics = Graphics("arrow_left"),
        sound = "sounds/click.ogg",
        command = function() AdvanceRack(-1) end,
    }),
    Button({
        name = "iconright", x = 712, y = 404, graphics = Graphics("arrow_right"),
        sound = "sounds/click.ogg",
        command = function() AdvanceRack(1) end,
    }),
    Button({
        name = "removeitem", x = 566, y = 404, graphics = Graphics("remove"),
        sound = "sounds/click.ogg",
        command = function() RemoveItem() end,
    }),
    Button({
        name = "female", x = 30, y = 90, type = 2, beginGroup = true,
        graphics = Graphics("category_face"),
        command = function() SetClosetModel("yoz") end,
    }),
    Button({
        name = "male", x = 94, y = 90, type = 2,
        graphics = Graphics("category_hair"),
        command = function() SetClosetModel("male_waiter") end,
    }),
    Button({
        name = "save", x = 470, y = 528, graphics = Graphics("save"),
        sound = "sounds/click.ogg",
        command = function()
            SaveOutfit()
            PostMessage(CreateNamedMessage(kOutfitSaved, "outfitsaved"))
            CloseWindow()
        end,
    }),
    Button({
        name = "cancel", x = 620, y = 528, graphics = Graphics("cancel"),
        sound = "sounds/click.ogg", cancel = true,
        command = function() CloseWindow() end,
    }),
}

-- The category buttons under the rack, one radio group; rackbutton0 stands before them.
for n = 0, 7 do
    local stem = kCategories[n] or "top"
    table.insert(entries, Button({
        name = "rackbutton" .. n,
        x = 402 + (n - 1) * 54, y = 466, type = 2, beginGroup = (n == 0),
        graphics = Graphics("category_" .. stem),
        command = function() SetRackType(n - 1) end,
    }))
end

-- The locked items' icons over the rack's nine slots, with the place that unlocks each.
for i = 0, 8 do
    local x = 440 + (i % 3) * 110
    local y = 110 + (i - i % 3) / 3 * 100
    table.insert(entries, Bitmap({
        name = "lockedicon" .. i, x = x, y = y, image = kUi .. "lockedicon.png", alpha = true,
    }))
    table.insert(entries, Text({
        name = "lockediconlabel" .. i,
        x = x - 19, y = y + 72, w = 110, h = 24,
        label = "#",
        font = { kTextFont, 12, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
    }))
end

-- The wardrobe comes last: it lays out the windows above as it is made. Its doll's frames
-- are 216 x 312, the feet on the rug's centre line.
table.insert(entries, YozsCloset({
    name = "yozscloset",
    x = 92, y = 250, w = 216, h = 312,
    clothingXPos = 450, clothingXSpacing = 110,
    clothingY1 = 150, clothingY2 = 250, clothingY3 = 350,
    swatchX = 420, swatchSpacing = 36, swatchY = 80,
    swatchButtonX = 40, swatchButtonY = 12, swatchButtonY2 = 46,
    newItemX = 44, newItemY = 4,
}))

MakeDialog(entries)
