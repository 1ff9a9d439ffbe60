-- The customer editor: one customer type at a time, each value in a named field, the kind of
-- noise in eight options. Previous and next record the shown type before stepping; "new" adds
-- a type under the typed name, starting with the "default" type's values; "delete" drops the
-- shown type. Closing the editor writes the types as the twin of the customer file, which the
-- game reads from the next level on. A pick of the art list goes into the focused art field.
require("scripts/ui.lua")
require("scripts/editors/lists.lua")

local kSmall = 13
local kRow = 20
local kTyped = Color(255, 214, 120)

local function Label(text, x, y, w)
    return Text({
        x = x, y = y, w = w, h = kRow,
        label = "#" .. text,
        font = { kTextFont, kSmall, kCream },
        flags = kHAlignLeft + kVAlignCenter,
    })
end

local function Field(name, x, y, w)
    return TextEdit({
        name = name,
        x = x, y = y, w = w, h = kRow,
        label = "",
        length = 40,
        font = { kTextFont, kSmall, kTyped },
        flags = kHAlignLeft + kVAlignCenter,
    })
end

-- The values, in three columns of labelled fields.
local kColumns = {
    {
        { "id", "customername" }, { "graphic", "graphicval0" },
        { "override 1", "graphicval1" }, { "override 2", "graphicval2" },
        { "override 3", "graphicval3" }, { "override 4", "graphicval4" },
        { "override 5", "graphicval5" }, { "override 6", "graphicval6" },
        { "time mood", "timemood" }, { "colour mood", "colormood" },
        { "base tip", "basetip" }, { "mood tip", "moodtip" },
        { "dessert mood", "dessertmood" }, { "love effect", "loveeffect" },
    },
    {
        { "special chance", "specialchance" }, { "meals", "numMeals" },
        { "leave penalty x", "leavePenaltyMultiplier" }, { "spill chance", "spillchance" },
        { "spill timer", "spilltimer" }, { "noise rate", "noiserate" },
        { "noise range x", "noiserangex" }, { "noise range y", "noiserangey" },
        { "noise mood", "noisemood" }, { "noise effect", "noiseeffect" },
        { "waiting mad", "waitingmadms" }, { "deciding", "decidingdurationms" },
        { "ready happy", "readyhappyms" },
    },
    {
        { "ready mad", "readymadms" }, { "ordered happy", "orderedhappyms" },
        { "ordered mad", "orederedmadms" }, { "eating", "eatingdurationms" },
        { "check happy", "checkhappyms" }, { "check mad", "checkmadms" },
        { "snack happy", "snackhappyms" }, { "snack mad", "snackmadms" },
        { "special happy", "specialhappyms" }, { "special mad", "specialmadms" },
        { "dessert happy", "orderdesserthappyms" }, { "dessert mad", "orderdessertmadms" },
        { "eating dessert", "eatingdessertdurationms" },
    },
}

local function Values()
    local values = { name = "valuepanel", x = 0, y = 44, w = 800, h = 14 * 22 }
    for c, column in ipairs(kColumns) do
        local x = 8 + (c - 1) * 264
        for r, row in ipairs(column) do
            local y = (r - 1) * 22
            table.insert(values, Label(row[1], x, y, 112))
            table.insert(values, Field(row[2], x + 114, y, 140))
        end
    end
    return Window(values)
end

local kInteractions = {
    { "nonoise", "no noise" }, { "cellphone", "cellphone" }, { "smoochers", "smoochers" },
    { "celebrity", "celebrity" }, { "boyflirt", "boy flirt" }, { "girlflirt", "girl flirt" },
    { "baby", "baby" }, { "primadonna", "prima donna" },
}

local function Interactions()
    local options = { name = "interactionpanel", x = 0, y = 360, w = 800, h = 76 }
    for i, kind in ipairs(kInteractions) do
        local column = (i - 1) % 4
        local x = 8 + column * 196
        local y = (i - 1 - column) / 4 * 38
        table.insert(options, Button({
            name = kind[1],
            x = x, y = y,
            type = kRadio,
            beginGroup = i == 1,
            graphics = {
                "images/checkbox_off.png",
                "images/checkbox_on.png",
                "images/checkbox_off_hover.png",
                "images/checkbox_on_hover.png",
            },
            sound = "sounds/click.ogg",
        }))
        table.insert(options, Label(kind[2], x + 38, y + 7, 150))
    end
    return Window(options)
end

MakeDialog({
    name = "scripts/editors/customereditor.lua",
    -- The values read best on a plain ground: the menu behind is covered.
    Bitmap({ name = "ground", image = "images/credits_background.png" }),
    Bitmap({ name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600 }),
    Bitmap({ image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600 }),
    CustomerEditor({
        name = "customereditorwindow",
        x = 0, y = 0, w = 800, h = 600,
        Text({
            name = "title", x = 0, y = 8, w = 800, h = 30,
            label = "#Customer types",
            font = { kTextFont, 22, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Values(),
        Interactions(),
        Label("art (into the focused art field)", 8, 444, 260),
        EditorList("GraphicsWindow", "graphicslist", 8, 466, function(i)
            PickInto("graphicval", GetCustomerName(i))
        end),
        SmallButton("previous", "#Previous", 250, 450, {
            command = function() IncrementCustomer(-1, true) end,
        }),
        SmallButton("next", "#Next", 390, 450, {
            command = function() IncrementCustomer(1, true) end,
        }),
        SmallButton("delete", "#Delete", 530, 450, {
            command = function() DeleteCustomer() end,
        }),
        Label("new type", 250, 512, 80),
        Bitmap({ x = 326, y = 511, image = "images/field_well.png", alpha = true, scale = 0.56 }),
        TextEdit({
            name = "newname",
            x = 332, y = 512, w = 156, h = kRow,
            label = "",
            length = 40,
            font = { kTextFont, kSmall, kCharcoal },
            flags = kHAlignLeft + kVAlignCenter,
        }),
        SmallButton("new", "#New", 530, 500, {
            command = function() NewCustomer(GetWindowText("newname")) end,
        }),
        SmallButton("back", "#Back", 660, 548, { cancel = true, command = function() CloseWindow() end }),
    }),
})
