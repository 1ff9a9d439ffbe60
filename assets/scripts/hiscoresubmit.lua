-- The submit dialog over the hiscore screen: the score to send, the name to send it under or,
-- online, an account with its password and "remember me"; the connecting text and the error
-- with its OK take the form's place while the score travels. The game's dialog fills the
-- fields, switches between the form and the connecting state and closes itself.
require("scripts/ui.lua")

local function Label(name, label, x, y, w, h, size, flags, colour)
    return Text({
        name = name,
        x = x, y = y, w = w, h = h,
        label = label,
        font = { kTextFont, size, colour or kCharcoal },
        flags = flags or (kHAlignLeft + kVAlignCenter),
        padding = 3,
    })
end

local function Field(name, x, y, password)
    return Group({
        Bitmap({ name = name .. "box", x = x, y = y, image = "images/field_well.png",
                 alpha = true }),
        TextEdit({
            name = name,
            x = x + 10, y = y, w = 280, h = 36,
            label = "",
            length = 24,
            utf8 = true,
            password = password,
            font = { kTextFont, 20, kCharcoal },
            flags = kHAlignLeft + kVAlignCenter,
        }),
    })
end

MakeDialog({
    Bitmap({
        name = "veil", image = "images/dim.png", alpha = true, scale = 100, w = 800, h = 600,
    }),
    Bitmap({
        name = "panel",
        x = 170, y = 110,
        image = "images/submit_dialog.png",
        alpha = true,
        Label("headershadow", OutlinedLabel("submit_title", "#2E2A27", 2), 2, 4, 460, 56, 28,
              kHAlignCenter + kVAlignCenter, kCharcoal),
        Label("header", OutlinedLabel("submit_title", kDeepTeal, 2), 0, 2, 460, 56, 28,
              kHAlignCenter + kVAlignCenter, kCream),
        Label("yourscore", "hiscore_score", 30, 62, 200, 30, 20),
        Label("eligiblescore", "#0", 230, 62, 200, 30, 22, kHAlignRight + kVAlignCenter),
        Label("playertext", "submit_name", 30, 96, 120, 36, 18),
        Field("nameedit", 140, 96, false),
        -- The account lines show only where the scores go online under an account.
        Label("yourqzaccount", "#" .. GetString("submit_account") .. " / " ..
              GetString("submit_password"), 30, 140, 400, 26, 16),
        Label("nametext", "submit_account", 30, 168, 120, 36, 18),
        Field("accountedit", 140, 168, false),
        Label("passtext", "submit_password", 30, 210, 120, 36, 18),
        Field("passedit", 140, 210, true),
        Button({
            name = "remember",
            x = 140, y = 252, w = 260, h = 34,
            type = kToggle,
            graphics = {
                "images/checkbox_off.png",
                "images/checkbox_on.png",
                "images/checkbox_off_hover.png",
                "images/checkbox_on_hover.png",
            },
            sound = "sounds/click.ogg",
            Label("remembertext", "submit_remember", 40, 0, 200, 34, 16),
        }),
        Label("submitconnect", "submit_connecting", 30, 110, 400, 120, 22,
              kHAlignCenter + kVAlignCenter),
        Label("submiterror", "#", 30, 90, 400, 160, 18, kHAlignCenter + kVAlignCenter),
        SmallButton("submittoserver", "submit_send", 70, 316, { default = true }),
        SmallButton("submitcancel", "submit_cancel", 260, 316, { cancel = true }),
        SmallButton("submiterrorok", "submit_done", 165, 316, {}),
    }),
})
