// TMvecFont: a vector font read from an ".mvec" image. Each glyph is a command stream of
// outlines that the rasteriser fills; streams are read in place from the image, and the line
// metrics and vertical squeeze factors are derived once, at construction.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TMvecFont {
public:
    // Takes ownership of an image of size bytes allocated with new[]. A null, foreign or
    // damaged image leaves the font empty: every lookup fails and every advance is 0. The
    // name only labels debug lines.
    TMvecFont(unsigned char* image, unsigned long size, char const* name = "");
    TMvecFont(TMvecFont const&) = delete;
    TMvecFont& operator=(TMvecFont const&) = delete;

    // 0 for an empty font (a null, foreign or damaged image).
    int GetGlyphCount() const { return mGlyphCount; }
    // -1 when the font has no glyph for the code.
    int GetGlyphIndex(unsigned long code) const;
    // Null for an index outside 0 to N-1.
    unsigned char const* GetGlyphData(int index) const;
    // Record values in font units; 0 for an index out of range.
    float GetGlyphAdvance(int index) const;
    float GetGlyphMinX(int index) const;
    float GetGlyphMaxX(int index) const;
    // The vertical factor that keeps a glyph inside its line's box; 1.0 out of range.
    float GetGlyphScaleY(int index) const;

    float GetAscent() const { return mAscent; }
    float GetDescent() const { return mDescent; }
    // The share of the leading above the ascent (top) or below the descent.
    float GetLeading(bool top) const;
    // The share of a line's height that ascent plus descent occupy, the same for every font.
    float GetLinePercent() const;
    bool GetForceBold() const { return mForceBold; }
    float GetBoldScale() const { return mBoldScale; }

private:
    bool Check(char const* name) const;
    int16_t RecordValue(int index, int offset) const;

    std::unique_ptr<unsigned char[]> mImage;
    int mGlyphCount = 0;
    std::vector<uint32_t> mCodes;
    std::vector<float> mScaleY;
    float mAscent = 0;
    float mDescent = 0;
    bool mForceBold = false;
    float mBoldScale = 1.0f;
    unsigned long mSize = 0;
};
