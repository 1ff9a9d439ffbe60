#include "core/text_graphic.h"

bool TTextGraphic::mLegacyLineWrap = false;
