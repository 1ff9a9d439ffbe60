-- Prepares the current diner behind a small card: the creator scans the diner items, lets the
-- editor set the diner up (a new diner is furnished at random) and closes the card.
require("scripts/ui.lua")

MakeDialog({
    LoadingCard("preparingtext", "md_preparing"),
    DinerCreator({ name = "dinercreator" }),
})
