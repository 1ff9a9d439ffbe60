#include "graphics/mvec_font.h"

#include <algorithm>
#include <cstring>

#include "base/debug.h"
#include "graphics/mvec_ops.h"

namespace {

// The image: magic, glyph count (16 bits), six unread bytes, then one record per glyph in
// ascending code order, then the command streams. Little-endian throughout.
char const kMagic[4] = {'M', 'V', 'C', '4'};
const unsigned long kCountOffset = 4;
const unsigned long kHeaderSize = 12;
const unsigned long kRecordSize = 18;

// Offsets within a record; coordinates and lengths are signed 16-bit 1/128 units.
const int kRecordMinX = 4;
const int kRecordMaxX = 6;
const int kRecordMinY = 8;
const int kRecordMaxY = 10;
const int kRecordAdvance = 12;
const int kRecordStream = 14;
const float kUnitsPerFontUnit = 128.0f;

// Shares of a line's height above the ascent and below the descent.
const float kLeadingAbove = 0.15f;
const float kLeadingBelow = 0.05f;

const uint32_t kAscentCode = 'W';
// The descent is measured over ASCII but for the underscore, which sits lower than text.
const uint32_t kDescentCodesEnd = 128;
const uint32_t kDescentSkipped = '_';

// The rasteriser keeps state for two shape groups and 256 colour slots; streams that ask for
// more are refused here, where the image is read.
const int kMaxShapeGroups = 2;
const int kColorSlots = 256;

uint32_t Read32(unsigned char const* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Why the stream at `at` cannot be drawn safely, or null when it is sound: every command
// known, its operands inside the image, and an end command before the image ends.
char const* StreamFault(unsigned char const* image, unsigned long size, unsigned long at) {
    int groups = 1;
    int colors = 0;
    int base = 0;
    while (at < size) {
        int op = image[at++];
        unsigned long operands = 0;
        switch (op) {
        case kOpGroup:
            if (++groups > kMaxShapeGroups)
                return "more than two shape groups";
            base = colors;
            continue;
        case kOpFill1:
        case kOpFill2:
            operands = 1;
            break;
        case kOpMove:
        case kOpLine:
            operands = 4;
            break;
        case kOpCurve:
            operands = 8;
            break;
        case kOpColor:
            operands = 3;
            break;
        case kOpEnd:
            return nullptr;
        default:
            return "an unknown command";
        }
        if (size - at < operands)
            return "a command cut off by the end of the file";
        if ((op == kOpFill1 || op == kOpFill2) && image[at] != 0 && base + image[at] >= kColorSlots)
            return "a colour number out of range";
        if (op == kOpColor && ++colors >= kColorSlots)
            return "too many colours";
        at += operands;
    }
    return "no end command";
}

}  // namespace

TMvecFont::TMvecFont(unsigned char* image, unsigned long size, char const* name)
    : mImage(image), mSize(image ? size : 0) {
    if (!image || !Check(name ? name : ""))
        return;

    mGlyphCount = image[kCountOffset] | image[kCountOffset + 1] << 8;
    mCodes.resize(mGlyphCount);
    for (int i = 0; i < mGlyphCount; ++i)
        mCodes[i] = Read32(image + kHeaderSize + kRecordSize * i);

    // A font without 'W' has no defined ascent; it stays 0.
    int w = GetGlyphIndex(kAscentCode);
    if (w >= 0)
        mAscent = -RecordValue(w, kRecordMinY) / kUnitsPerFontUnit;
    for (int i = 0; i < mGlyphCount; ++i) {
        if (mCodes[i] < kDescentCodesEnd && mCodes[i] != kDescentSkipped)
            mDescent = std::max(mDescent, RecordValue(i, kRecordMaxY) / kUnitsPerFontUnit);
    }

    float upBox = mAscent + GetLeading(true);
    float downBox = mDescent + GetLeading(false);
    mScaleY.resize(mGlyphCount);
    for (int i = 0; i < mGlyphCount; ++i) {
        float up = -RecordValue(i, kRecordMinY) / kUnitsPerFontUnit;
        float down = RecordValue(i, kRecordMaxY) / kUnitsPerFontUnit;
        // An empty line box (no 'W', no descent) squeezes nothing.
        up = upBox > 0 ? up / upBox : 0;
        down = downBox > 0 ? down / downBox : 0;
        float over = std::max(up, down);
        mScaleY[i] = over > 1 ? 1 / over : 1.0f;
    }
}

bool TMvecFont::Check(char const* name) const {
    unsigned char const* image = mImage.get();
    if (mSize < kHeaderSize || std::memcmp(image, kMagic, sizeof kMagic) != 0) {
        WriteDbg("Font \"%s\" is not a vector font: no MVC4 header", name);
        return false;
    }
    unsigned long count = image[kCountOffset] | image[kCountOffset + 1] << 8;
    if (mSize < kHeaderSize + kRecordSize * count) {
        WriteDbg("Font \"%s\" is damaged: its %lu glyph records run past the end of the file",
                 name, count);
        return false;
    }
    for (unsigned long i = 0; i < count; ++i) {
        unsigned char const* record = image + kHeaderSize + kRecordSize * i;
        uint32_t code = Read32(record);
        // Lookups are a binary search, which needs strictly ascending codes.
        if (i > 0 && code <= Read32(record - kRecordSize)) {
            WriteDbg("Font \"%s\" is damaged: glyph %lu (U+%04X) is out of order", name, i,
                     unsigned(code));
            return false;
        }
        uint32_t at = Read32(record + kRecordStream);
        char const* fault =
            at < mSize ? StreamFault(image, mSize, at) : "a stream outside the file";
        if (fault) {
            WriteDbg("Font \"%s\" is damaged: glyph U+%04X has %s", name, unsigned(code), fault);
            return false;
        }
    }
    return true;
}

int16_t TMvecFont::RecordValue(int index, int offset) const {
    unsigned char const* p = mImage.get() + kHeaderSize + kRecordSize * index + offset;
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

int TMvecFont::GetGlyphIndex(unsigned long code) const {
    int low = 0;
    int high = mGlyphCount - 1;
    while (low <= high) {
        int probe = (low + high) / 2;
        if (mCodes[probe] == code)
            return probe;
        if (mCodes[probe] < code)
            low = probe + 1;
        else
            high = probe - 1;
    }
    return -1;
}

unsigned char const* TMvecFont::GetGlyphData(int index) const {
    if (index < 0 || index >= mGlyphCount)
        return nullptr;
    unsigned char const* record = mImage.get() + kHeaderSize + kRecordSize * index;
    return mImage.get() + Read32(record + kRecordStream);
}

float TMvecFont::GetGlyphAdvance(int index) const {
    if (index < 0 || index >= mGlyphCount)
        return 0;
    return RecordValue(index, kRecordAdvance) / kUnitsPerFontUnit;
}

float TMvecFont::GetGlyphMinX(int index) const {
    if (index < 0 || index >= mGlyphCount)
        return 0;
    return RecordValue(index, kRecordMinX) / kUnitsPerFontUnit;
}

float TMvecFont::GetGlyphMaxX(int index) const {
    if (index < 0 || index >= mGlyphCount)
        return 0;
    return RecordValue(index, kRecordMaxX) / kUnitsPerFontUnit;
}

float TMvecFont::GetGlyphScaleY(int index) const {
    if (index < 0 || index >= mGlyphCount)
        return 1.0f;
    return mScaleY[index];
}

float TMvecFont::GetLeading(bool top) const {
    float leading = (mAscent + mDescent) * (kLeadingAbove + kLeadingBelow) / GetLinePercent();
    return leading * (top ? kLeadingAbove : kLeadingBelow) / (kLeadingAbove + kLeadingBelow);
}

float TMvecFont::GetLinePercent() const { return 1.0f - kLeadingAbove - kLeadingBelow; }
