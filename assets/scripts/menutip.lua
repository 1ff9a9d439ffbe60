-- The main menu's first words to a new player, once: the message dialog with its text.
gDialogTable = { title = OutlinedLabel("menutip_title", kDeepTerracotta, 2), body = "menutip_text" }
ReadFile("scripts/ok.lua")
