// TFontData: the process-wide cache of vector fonts by file name. A font is loaded on first
// request and kept until the cache is destroyed; a name that cannot be opened gets the
// fallback font file, and failing that the built-in font.
#pragma once

#include <map>
#include <memory>

#include "base/str.h"
#include "graphics/mvec_font.h"

class TFontData {
public:
    TFontData();
    ~TFontData();
    TFontData(TFontData const&) = delete;
    TFontData& operator=(TFontData const&) = delete;

    // Never null; the font stays valid until the cache is destroyed. "__DEFAULT" is the
    // built-in font and never reaches the file layer.
    TMvecFont* GetMvec(str name);

private:
    std::map<str, std::unique_ptr<TMvecFont>> mFonts;
};
