-- The wardrobe: the doll on the rug at the left, the rack of the chosen category at the right
-- with the category buttons over it and the arrows at its sides; a click on an item dresses
-- the doll and opens the item's palette under it. "Shuffle" dresses the doll at random, "Save"
-- keeps the outfit and tells the doll windows to dress again (message 1006); "Cancel" leaves
-- without writing anything.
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
            x = 10, y = 8, w = 180, h = 76,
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
        name = "iconleft", x = 416, y = 222, graphics = Graphics("arrow_left"),
        sound = "sounds/click.ogg",
        command = function() AdvanceRack(-1) end,
    }),
    Button({
        name = "iconright", x = 716, y = 222, graphics = Graphics("arrow_right"),
        sound = "sounds/click.ogg",
        command = function() AdvanceRack(1) end,
    }),
    Button({
        name = "removeitem", x = 566, y = 414, graphics = Graphics("remove"),
        sound = "sounds/click.ogg",
        command = function() RemoveItem() end,
    }),
    Button({
        name = "shuffle", x = 396, y = 532, graphics = Graphics("shuffle"),
        sound = "sounds/click.ogg",
        command = function() Shuffle(true, false) end,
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

-- The category buttons in the rack's head, one radio group; rackbutton0 stands before them.
for n = 0, 7 do
    local stem = kCategories[n] or "top"
    table.insert(entries, Button({
        name = "rackbutton" .. n,
        x = 430 + (n - 2) * 54, y = 76, type = 2, beginGroup = (n == 0),
        graphics = Graphics("category_" .. stem),
        command = function() SetRackType(n - 1) end,
    }))
end

-- The locked items' icons over the rack's nine slots, with the place that unlocks each.
for i = 0, 8 do
    local x = 464 + (i % 3) * 90
    local y = 186 + (i - i % 3) / 3 * 80
    table.insert(entries, Bitmap({
        name = "lockedicon" .. i, x = x, y = y, image = kUi .. "lockedicon.png", alpha = true,
    }))
    table.insert(entries, Text({
        name = "lockediconlabel" .. i,
        x = x - 14, y = y + 48, w = 100, h = 36,
        label = "#",
        font = { kTextFont, 11, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
    }))
end

-- The wardrobe comes last: it lays out the windows above as it is made. The doll stands at
-- its corner (frames of 216 x 312, the feet on the rug's centre line); the rack's buttons and
-- the palette tray are its children, so it reaches over the rack to the screen's edge. The
-- rack's columns are centred at x 500, 590 and 680 on the screen, its rows start at y 190, 270
-- and 350; the tray opens under the worn item.
table.insert(entries, YozsCloset({
    name = "yozscloset",
    x = 92, y = 185, w = 708, h = 415,
    clothingXPos = 408, clothingXSpacing = 90,
    clothingY1 = 5, clothingY2 = 85, clothingY3 = 165,
    swatchX = -68, swatchSpacing = 34, swatchY = 66,
    swatchButtonX = 32, swatchButtonY = 12, swatchButtonY2 = 48,
    newItemX = 44, newItemY = 4,
}))

MakeDialog(entries)
