-- What the menu screens share: the palette, the fonts and the buttons in the house style.

kCream = Color(246, 235, 217)
kCharcoal = Color(46, 42, 39)
kTextFont = "fonts/default.mvec"
-- Outlines of light text: a deep terracotta, a deep teal and a deep plum.
kDeepTerracotta = "#8A3A1C"
kDeepTeal = "#1B5A5A"
kDeepPlum = "#3F1F38"

-- A label from the string sheet in bold, outlined in a colour ("#RRGGBB") size pixels wide.
function OutlinedLabel(id, colour, size)
    return "#<outline color=\"" .. colour .. "\" size=\"" .. size .. "\"><b>" .. GetString(id) ..
           "</b></outline>"
end

-- A centred line of text on a 480-pixel card (intro and level-over panels); dark unless coloured.
function CardText(name, label, y, h, size, colour)
    return Text({
        name = name,
        x = 36, y = y, w = 408, h = h,
        label = label,
        font = { kTextFont, size, colour or kCharcoal },
        flags = kHAlignCenter + kVAlignCenter,
        padding = 3,
    })
end

-- How far the pressed pictures of the generated buttons draw the face lower: the label drops
-- as far while the button is held.
kPressedDrop = 2

-- A button of one of the generated sets: its three state images, the interface sounds and
-- a centred label that drops with the pressed face, and the pointing hand over it. Further
-- style keys (a command, close, default, cancel) come in extra.
local function StyledButton(set, outline, width, height, textSize, name, label, x, y, extra)
    local button = {
        name = name,
        x = x,
        y = y,
        yoffset = kPressedDrop,
        graphics = {
            "images/" .. set .. "_normal.png",
            "images/" .. set .. "_pressed.png",
            "images/" .. set .. "_hover.png",
        },
        sound = "sounds/click.ogg",
        rolloversound = "sounds/hover.ogg",
        Text({
            name = "label",
            w = width,
            h = height,
            label = OutlinedLabel(label, outline, 2),
            font = { kTextFont, textSize, kCream },
            flags = kHAlignCenter + kVAlignCenter,
        }),
    }
    for key, value in pairs(extra or {}) do
        button[key] = value
    end
    return TextDropButton(button)
end

-- 260 x 68 images; the face is the top 61 pixels.
function MenuButton(name, label, x, y, extra)
    return StyledButton("button", kDeepTerracotta, 260, 61, 26, name, label, x, y, extra)
end

-- 170 x 60 images; the face is the top 53 pixels.
function DialogButton(name, label, x, y, extra)
    return StyledButton("dialog_button", kDeepTeal, 170, 53, 24, name, label, x, y, extra)
end

-- 130 x 44 images; the face is the top 37 pixels.
function SmallButton(name, label, x, y, extra)
    return StyledButton("small_button", kDeepPlum, 130, 37, 18, name, label, x, y, extra)
end

DefaultStyle = DefaultStyle or {}
ComicStyle = ComicStyle or {}

-- Opens the restaurant map unless one is open: the game's texts call it on the way back from
-- a level, and a map below the game builds itself again when the game returns to it. With
-- true the movie named by the setting "incrementrestaurant_mapscreenmovie" would come first;
-- this build plays no movies. Defined once: one set before this script stays.
LaunchMapScreen = LaunchMapScreen or function(withMovie)
    if IsWindowOpen("restaurantmap") then
        return
    end
    DoModal("scripts/chooserestaurant.lua")
end

-- The small card in the middle of the screen that a loader sits behind, with its one line.
function LoadingCard(textName, label)
    return Bitmap({
        name = "card",
        x = 210, y = 225,
        image = "images/loading_card.png",
        alpha = true,
        Text({
            name = textName,
            x = 20, y = 62, w = 340, h = 28,
            label = label,
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignCenter + kVAlignCenter,
        }),
    })
end

-- The diner's name (or another text) typed by the player, offered with `text`: the typed
-- text, or nil when the player cancels.
function MyDinerEnterTextDialog(text)
    local r = DisplayDialog({ "scripts/mydiner/entertext.lua", text = text or "" })
    if type(r) == "table" then
        return r.text
    end
    return nil
end

-- The top modal window becomes the named screen: renamed, its windows replaced by what that
-- script builds, as SwapToModal does.
function SwapToModalSetName(name)
    ClearModalChildren()
    SetWindowName(name)
    ReadFile(name)
    DoFitToChildren()
end

-- The customers' card, unless the current restaurant's customers are loaded already.
function PreloadCustomers()
    if not CustomersLoaded() then
        DoModal("scripts/loadcustomers.lua")
    end
end
