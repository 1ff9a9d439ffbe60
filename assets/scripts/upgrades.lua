-- The endless upgrade screen over the paused game: three offers that the game fills in
-- (SetupUpgradeScreen builds their buttons "upgrade0" to "upgrade2" into the picker), their
-- names below them, and what has been bought so far. Choosing an offer shows "continue",
-- which buys it, closes the screen and plays on.
require("scripts/ui.lua")

local kOwnedFont = { kTextFont, 14, kCharcoal }

-- The name of the offer of slot i (1 to 3), below its frame.
local function Item(i)
    return Text({
        name = "item" .. i,
        x = 112 + 150 * (i - 1) - 73, y = 210, w = 146, h = 36,
        label = "#",
        font = { kTextFont, 16, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
        padding = 2,
    })
end

-- What has been bought of one upgrade; the game fills it.
local function Owned(name, x, y)
    return Text({
        name = name,
        x = x, y = y, w = 100, h = 22,
        label = "#",
        font = kOwnedFont,
        flags = kHAlignCenter + kVAlignCenter,
    })
end

MakeDialog({
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    UpgradePicker({
        name = "upgradepicker",
        x = 138, y = 90, w = 524, h = 400,
        Bitmap({ name = "upgradepanel", image = "images/upgrade_screen.png", alpha = true }),
        Text({
            name = "title",
            x = 0, y = 2, w = 524, h = 54,
            label = OutlinedLabel("upgrade_title", kDeepTerracotta, 2),
            font = { kTextFont, 28, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Text({
            name = "prompt",
            x = 20, y = 62, w = 484, h = 28,
            label = "upgrade_prompt",
            font = { kTextFont, 16, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Item(1), Item(2), Item(3),
        Text({
            name = "owned",
            x = 20, y = 248, w = 304, h = 22,
            label = "upgrade_owned",
            font = { kTextFont, 15, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        Owned("shoes", 20, 272), Owned("oven", 122, 272), Owned("drinks", 224, 272),
        Owned("podium", 71, 296), Owned("stereo", 173, 296),
        -- The bench's heading and level; the picker hides the heading where the layout has
        -- no bench.
        Bitmap({
            name = "benchheader",
            x = 334, y = 250,
            image = "images/upgrade_bench_heading.png",
            alpha = true,
            Text({
                name = "benchheadertext",
                x = 0, y = 0, w = 180, h = 30,
                label = OutlinedLabel("upgrade_benchheader", kDeepTeal, 2),
                font = { kTextFont, 15, kCream },
                flags = kHAlignCenter + kVAlignCenter,
            }),
        }),
        Text({
            name = "bench",
            x = 334, y = 288, w = 180, h = 22,
            label = "#",
            font = kOwnedFont,
            flags = kHAlignCenter + kVAlignCenter,
        }),
        DialogButton("continue", "upgrade_continue", 177, 336, {
            default = true,
            command = function()
                ActivateUpgrade()
                CloseWindow()
                PauseGame(false)
            end,
        }),
    }),
})
SetupUpgradeScreen()
