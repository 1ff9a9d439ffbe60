-- How busy the endless shift is: the map opens this over itself once a restaurant is chosen.
require("scripts/difficulty.lua")

MakeDifficultyDialog()
