#include "graphics/font_data.h"

#include <cstring>

#include "base/debug.h"
#include "files/file.h"
#include "graphics/default_font_data.h"

namespace {

char const kBuiltInFontName[] = "__DEFAULT";
char const kFallbackFontFile[] = "fonts/default.mvec";
// Larger files are refused rather than read whole; real fonts are far smaller.
const long kMaxFontFileSize = 64L * 1024 * 1024;

TMvecFont* BuiltInFont() {
    unsigned char* image = new unsigned char[kDefaultFontImageSize];
    std::memcpy(image, kDefaultFontImage, kDefaultFontImageSize);
    return new TMvecFont(image, kDefaultFontImageSize, kBuiltInFontName);
}

// Null when the file does not open; otherwise a font made of its whole contents.
TMvecFont* LoadFont(char const* name) {
    TFile* file = qz_open(name, kFileRead);
    if (!file)
        return nullptr;
    qz_seek(file, 0, kSeekEnd);
    long size = qz_tell(file);
    qz_seek(file, 0, kSeekStart);
    if (size < 0 || size > kMaxFontFileSize) {
        WriteDbg("Font \"%s\" is not read: its size %ld is out of range", name, size);
        size = 0;
    }
    unsigned char* image = new unsigned char[size > 0 ? size : 1];
    unsigned long got = size > 0 ? qz_read(file, image, (unsigned long)size) : 0;
    qz_close(file);
    if (got != (unsigned long)size)
        WriteDbg("Font \"%s\": read %lu of %ld bytes", name, got, size);
    return new TMvecFont(image, got, name);
}

// Null also for a file that opens but holds no usable font (its line is written as it is
// checked): text in an empty font would draw nothing at all.
TMvecFont* LoadUsableFont(char const* name) {
    TMvecFont* font = LoadFont(name);
    if (font && font->GetGlyphCount() == 0) {
        WriteDbg("Font \"%s\" has no glyphs and is replaced", name);
        delete font;
        return nullptr;
    }
    return font;
}

}  // namespace

TFontData::TFontData() = default;

TFontData::~TFontData() = default;

TMvecFont* TFontData::GetMvec(str name) {
    auto found = mFonts.find(name);
    if (found != mFonts.end())
        return found->second.get();

    TMvecFont* font = nullptr;
    if (name == kBuiltInFontName) {
        font = BuiltInFont();
    } else {
        font = LoadUsableFont(name.c_str());
        if (!font && name != kFallbackFontFile)
            font = LoadUsableFont(kFallbackFontFile);
        if (!font)
            font = BuiltInFont();
    }
    // Kept under the requested name also after a fallback, so the name is never tried again.
    mFonts[name].reset(font);
    return font;
}
