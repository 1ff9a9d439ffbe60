-- How busy the shift in a user-made diner is: the diner launcher opens it with the diner
-- current. The shift is an endless one.
require("scripts/difficulty.lua")

SetCurrentGameMode(1)
MakeDifficultyDialog()
