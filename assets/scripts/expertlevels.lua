-- The expert levels: one restaurant at a time with its icon, its expert level's name and
-- either the level's description or how to open it. The browser "expertbrowser" fills the
-- texts, the icon and the play button; the arrows step through the restaurants and show only
-- while there is somewhere to go.
require("scripts/ui.lua")

local kArrows = "yozscloset/ui/"

local function ArrowGraphics(stem)
    return { kArrows .. stem .. "_normal.png", kArrows .. stem .. "_pressed.png",
             kArrows .. stem .. "_hover.png" }
end

local function ShowArrows()
    EnableWindow("left", CanDecrementLockedLevel())
    EnableWindow("right", CanIncrementLockedLevel())
end

local function Step(step)
    IncrementLockedLevel(step)
    ShowArrows()
end

-- The shown restaurant's expert level, as a one-off level; the browser closes after it.
local function PlayLevel()
    SetOneOffLevelName(GetFullLevelName())
    SetOneOffLevelDescription(GetDescription())
    SetLevelMode(1)
    SetLevelInfoToOneOffLevel()
    DoModal("scripts/loadcustomers.lua")
    DoModal("scripts/game.lua")
    CloseWindow()
end

MakeDialog({
    name = "expertlevels",
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    Bitmap({
        name = "panel",
        x = 150, y = 130,
        image = "images/expert_browser.png",
        alpha = true,
        Text({
            name = "title",
            x = 0, y = 4, w = 500, h = 52,
            label = OutlinedLabel("expert_title", kDeepPlum, 2),
            font = { kTextFont, 30, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        -- The icon's well on the card's left; the browser sets the picture.
        Bitmap({ name = "restaurant_icon", x = 40, y = 94, alpha = true }),
        Button({
            name = "left", x = 40, y = 240, graphics = ArrowGraphics("arrow_left"),
            sound = "sounds/click.ogg", rolloversound = "sounds/hover.ogg",
            command = function() Step(-1) end,
        }),
        Button({
            name = "right", x = 104, y = 240, graphics = ArrowGraphics("arrow_right"),
            sound = "sounds/click.ogg", rolloversound = "sounds/hover.ogg",
            command = function() Step(1) end,
        }),
        SmallButton("playlockedlevel", "expert_play", 200, 280, {
            default = true, command = PlayLevel,
        }),
        SmallButton("back", "expert_back", 346, 280, { cancel = true, close = true }),
        -- Last, so that the icon and the play button exist when it first fills them.
        LockedLevels({
            name = "expertbrowser",
            x = 0, y = 60, w = 500, h = 180,
            Text({
                name = "levelname",
                x = 176, y = 10, w = 300, h = 36,
                label = "#",
                font = { kTextFont, 26, kCharcoal },
                flags = kHAlignLeft + kVAlignCenter,
            }),
            Text({
                name = "levelnamedescrip",
                x = 176, y = 46, w = 300, h = 26,
                label = "#",
                font = { kTextFont, 18, Color(63, 31, 56) },
                flags = kHAlignLeft + kVAlignCenter,
            }),
            Text({
                name = "leveldescrip",
                x = 176, y = 78, w = 300, h = 100,
                label = "#",
                font = { kTextFont, 17, kCharcoal },
                flags = kHAlignLeft + kVAlignTop,
                padding = 2,
            }),
            Text({
                name = "levelindicator",
                x = 36, y = 154, w = 120, h = 24,
                label = "#",
                font = { kTextFont, 18, kCharcoal },
                flags = kHAlignCenter + kVAlignCenter,
            }),
        }),
    }),
})
ShowArrows()
