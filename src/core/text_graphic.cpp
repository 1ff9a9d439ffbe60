/*
 * Creates text graphics on the heap that record just their text and font; Destroy deletes them.
 */
#include "core/text_graphic.h"

bool TTextGraphic::mLegacyLineWrap = false;

TTextGraphic* TTextGraphic::Create(str text, unsigned, unsigned, unsigned, char const* font,
                                   unsigned, TColor const&) {
    TTextGraphic* graphic = new TTextGraphic();
    graphic->mText = text;
    graphic->mFont = font;
    return graphic;
}
