/*
 * Sets a text, counts its lines and sets it again inside a smaller font tag while it wraps, with
 * the starting size taken from the style.
 */
#include "frontend/auto_fit_text.h"

#include "lua/lua_table.h"
#include "ui/window_style.h"

TWindow* TAutoFitTextDynamicCreate() { return new TAutoFitText(); }

int TAutoFitText::ClassId() {
    static int const sId = qzNewWindowClassId(&TAutoFitTextDynamicCreate);
    return sId;
}

void TAutoFitText::Init(TWindowStyle& style) {
    if (TLuaTable* font = style.GetTable("font")) {
        mFontSize = qzLuaNumberTo<int>(font->GetNumber(2, kDefaultFontSize));
        delete font;
    }
    TText::Init(style);
}

void TAutoFitText::SetText(str text) {
    mScale = 1.0f;
    TText::SetText(text);
    // From 20 the sizes tried are 18, 16 and so on down to 2; from 21 the last one is 3.
    for (int size = mFontSize; GetLineCount() >= 2 && size - 2 >= 2;) {
        size -= 2;
        TText::SetText(str::getFormatted("<font size=\"%d\">", size) + text + "</font>");
    }
}
