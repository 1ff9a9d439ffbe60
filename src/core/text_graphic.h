// Stand-in for the text layout: the switch that the configuration turns on, and a graphic
// that keeps its text, font and box without laying anything out or drawing.
#pragma once

#include <boost/shared_ptr.hpp>

#include "core/color.h"
#include "core/rect.h"
#include "core/str.h"
#include "core/vec.h"

class TTexture;

class TTextGraphic {
public:
    static bool mLegacyLineWrap;

    static TTextGraphic* Create(str text, unsigned width, unsigned height, unsigned flags,
                                char const* font, unsigned size, TColor const& color);
    static void Destroy(TTextGraphic* text) { delete text; }

    void SetText(str text) { mText = text; }
    void SetRotation(float, unsigned, unsigned) {}
    str GetFont() const { return mFont; }
    str GetText() const { return mText; }
    void GetTextBounds(TRect* out, float) { *out = TRect(); }
    int GetLineCount() const { return 0; }
    int GetMaxScroll(float, int) { return 0; }
    str Pick(TPoint const&, int) { return str(); }
    bool Rollover(TPoint const*, int) { return false; }
    void Draw(TVec2 const&, unsigned int, float, int, float, boost::shared_ptr<TTexture>) {}

    float mScroll = 0;

private:
    str mText;
    str mFont;
};
