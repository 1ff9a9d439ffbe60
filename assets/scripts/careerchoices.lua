-- The career-choices card between two career levels: the choice point's title, its three
-- offers as buttons with their icons, the long description of the one selected, and the
-- button that takes it. Pointing at an offer shows its own long description in place of the
-- selected one's, which fades out meanwhile and back when the pointer leaves. The game slides the card in; taking the offer stores it for the
-- coming level and slides the card away, which closes the screen. The card comes again when
-- the level is played again (a restart, a new game): it opens on the offer taken before, so
-- taking it as it opens keeps that pick.
require("scripts/ui.lua")

local kOfferTop = 118
local kOfferStep = 78

-- The long description of offer i, and the mark beside it.
function SelectCareerOffer(i)
    SetCurrentUIChoice(i)
    SetWindowText("chosendescrip", GetString(CareerItemLongDescrip(i)))
    for j = 0, 2 do
        EnableWindow("mark" .. j, j == i)
    end
end

-- A chair offer's look beside its row: the restaurant's chair art with the offer's frame and
-- its cushion in a customer colour; nothing for any other offer.
local kChairColor = 1
local function ChairLook(i, y)
    local chair = CareerItemChair(i)
    local folder, look = string.match(chair, "^(.*/)([^/]+)$")
    if not look then
        return nil
    end
    return AnimWindow({
        name = "chair" .. i,
        -- The chair's registration point is its middle.
        x = 432, y = y + 27,
        anim = folder .. "chairinfo.anm",
        texture = look .. "_base",
        tint = look .. "_tint",
        color = kChairColor,
    })
end

-- One offer: its icon, a button with its name that selects it, the selection mark and, for a
-- chair, its look. The button's face is 210 x 53, its ends round: a name keeps clear of them.
local function Offer(i)
    local y = kOfferTop + i * kOfferStep
    return Group({
        Bitmap({ name = "icon" .. i, x = 66, y = y - 6, image = CareerItemIcon(i), alpha = true }),
        CareerChoiceButton({
            name = "offer" .. i,
            x = 150, y = y,
            yoffset = kPressedDrop,
            longdescrip = CareerItemLongDescrip(i),
            rolloverhide = "chosenpanel",
            graphics = {
                "images/offer_button_normal.png",
                "images/offer_button_pressed.png",
                "images/offer_button_hover.png",
            },
            sound = "sounds/click.ogg",
            rolloversound = "sounds/hover.ogg",
            command = function() SelectCareerOffer(i) end,
            Text({
                name = "label",
                x = 16, w = 178, h = 53,
                label = OutlinedLabel(CareerItemDescrip(i), kDeepTeal, 2),
                font = { kTextFont, 17, kCream },
                flags = kHAlignCenter + kVAlignCenter,
            }),
        }),
        Bitmap({ name = "mark" .. i, x = 376, y = y + 12, image = "ui/checkmark.png", alpha = true }),
        -- Last: a nil here ends the list.
        ChairLook(i, y),
    })
end

-- A text for a long description.
function LongDescription(name, x, y)
    return Text({
        name = name,
        x = x or 0, y = y or 0, w = 408, h = 96,
        label = "#",
        font = { kTextFont, 18, kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
        padding = 3,
    })
end

MakeDialog({
    Bitmap({
        name = "careerchoicesbg",
        x = 160, y = 30,
        image = "images/intro_panel.png",
        alpha = true,
        Text({
            name = "title",
            x = 0, y = 2, w = 480, h = 64,
            label = OutlinedLabel(CareerChoiceTitle(), kDeepTerracotta, 2),
            font = { kTextFont, 28, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        -- The two-player game offers rivals to play against, the career upgrades.
        Text({
            name = "hint",
            x = 36, y = 86, w = 408, h = 28,
            label = MultiPlayerGame(true) and "practiceopponenthint" or "CAREER_HINT",
            font = { kTextFont, 18, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
        -- The selected offer's long description, and in its place the one pointed at.
        FadingWindow({
            name = "chosenpanel",
            x = 36, y = 356, w = 408, h = 96,
            lengthon = 150,
            lengthoff = 150,
            LongDescription("chosendescrip"),
        }),
        LongDescription("longdescrip", 36, 356),
        Offer(0),
        Offer(1),
        Offer(2),
        DialogButton("choose", "CAREER_CHOOSE", 155, 466, {
            default = true,
            command = function()
                ActivateCurrentChoice()
                EnableWindow("choose", false)
                SlideOffWindow("careerchoicesbg")
            end,
        }),
    }),
})
EnableWindow("longdescrip", false)
SelectCareerOffer(CareerStoredChoice())
