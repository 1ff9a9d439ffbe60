-- The valley: the page's picture, each restaurant's rollover beside its spot, and the sign
-- under a restaurant that is still closed. The map draws the restaurants themselves.
require("scripts/ui.lua")

SetMapBackground("images/map/valley.png")

-- name, where its rollover stands, and the restaurant whose ten levels open it.
local kSpots = {
    { name = "prehistoric", x = 74, y = 446 },
    { name = "medieval", x = 323, y = 252, lock = "prehistoric" },
}

local kLevels = 10

local function Beaten(restaurant)
    for level = 0, kLevels - 1 do
        if GetLevelScore(restaurant, level) < 1 then
            return false
        end
    end
    return true
end

-- Light text outlined in teal: it reads on grass and on the path alike.
local function Card(name, x, y, label, size)
    return Text({
        name = name,
        x = x, y = y, w = 190, h = 44,
        label = "#<outline color=\"" .. kDeepTeal .. "\" size=\"2\"><b>" .. label .. "</b></outline>",
        font = { kTextFont, size, kCream },
        flags = kHAlignCenter + kVAlignCenter,
        padding = 2,
    })
end

local page = {}
for _, spot in ipairs(kSpots) do
    local title = GetString(spot.name .. "_name")
    table.insert(page, Card(spot.name .. "_rollover", spot.x, spot.y, title, 20))
    if spot.lock and GetLevelScore(spot.name, 0) < 1 and not Beaten(spot.lock) then
        table.insert(page, Card(spot.name .. "_lockinfo", spot.x, spot.y,
                                GetString("map_unlockafter", GetString(spot.lock .. "_name")), 15))
    end
end
-- The player's own diner is no restaurant of the catalogue, which is all the map draws: its
-- door is the page's, and opens the diner's screen as the map's diner would.
local kDoor = { x = 452, y = 300, w = 112 }
table.insert(page, Button({
    name = "mydinerbutton",
    x = kDoor.x, y = kDoor.y,
    graphics = { "mydinerui/mapdoor_a.png", "mydinerui/mapdoor_c.png", "mydinerui/mapdoor_b.png" },
    sound = "sounds/click.ogg",
    rolloversound = "sounds/hover.ogg",
    command = function()
        ClickOnDiner()
    end,
}))
table.insert(page, Card("mydinerlabel", kDoor.x + kDoor.w / 2 - 95, kDoor.y + 92,
                        GetString("md_mapdoor"), 18))
MakeDialog(page)
