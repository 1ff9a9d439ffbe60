/*
 * Defines one empty default choice for each diner option.
 */
#include "levels/stand_ins.h"

char const* const TMyDiner::kMyDinerDefaults[TMyDiner::kNumMyDinerOptions] = {
    "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
