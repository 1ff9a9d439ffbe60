/*
 * Lays out marked-up UTF-8 text into lines of runs, then draws those runs as vector glyphs.
 * RenderText walks the text once, with TTextState holding the tag state; at each tag, font change
 * or line end it closes a TTextRun, which copies that state and stores indexes into mText instead
 * of characters. Setters that change text, font, colour or rotation lay out again; drawing,
 * bounds, scrolling and picking just read the finished lines. Layout positions inside a line are
 * in quarter pixels, while line heights, anchors and offsets are in pixels, so factors of 4 appear
 * wherever the two meet.
 */
#include "graphics/text_graphic.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "graphics/font_data.h"
#include "graphics/mvec_font.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "platform/config.h"
#include "platform/platform.h"

// This is a reference, so a change to the setting in TConfig is seen by the next layout; lines
// already laid out keep their breaks.
bool& TTextGraphic::mLegacyLineWrap = TConfig::mLegacyLineWrap;

namespace {

char const kBuiltInFont[] = "__DEFAULT";
// Characters that the run's own font lacks are drawn from this font.
char const kSubstituteFont[] = "fonts/default.mvec";
// This family is drawn smaller than its metrics say.
char const kSmallFamily[] = "lithos";
const float kSmallFamilyScale = 0.7f;
// The bold stroke per pixel of size, before the font's bold scale.
const float kBoldStroke = 0.0125f;
// Colour slots of the rasteriser: the text, outline 0 and outline 1.
const int kTextSlot = 1;
const int kOutline0Slot = 255;
const int kOutline1Slot = 254;
// Numbers in tags (sizes, pads, tab positions) are held within this range, so that the
// layout's sums stay far from overflowing.
const long kMaxTagValue = 1L << 20;
// Positions are rounded within this range; beyond it nothing is visible anyway.
const float kPositionReach = 1.0e9f;

// The result is null until the platform exists, so callers must test it.
TFontData* FontCache() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetFontData() : nullptr;
}

// [v]: the nearest integer, halves away from zero.
int Round(float v) {
    // NaN would pass through the clamp in an unclear way, and converting it or an out-of-range
    // float to int is undefined, so both are dealt with before the cast.
    if (std::isnan(v))
        return 0;
    return int(std::round(std::max(-kPositionReach, std::min(kPositionReach, v))));
}

// (int)v: truncated toward zero.
int Trunc(float v) {
    if (std::isnan(v))
        return 0;
    return int(std::max(-kPositionReach, std::min(kPositionReach, v)));
}

// One UTF-8 character at i by its lead byte alone; *last is the index of its last byte,
// never past the text's end.
unsigned Decode(unsigned char const* text, int i, int n, int* last) {
    // A stray continuation byte (0x80 to 0xBF) counts as a character of one byte, so reading moves
    // on by at least one byte. For example E2 82 AC gives 0x02, then 0x82, then 0x20AC, with *last
    // two past i.
    unsigned lead = text[i];
    int length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned code = length == 1   ? lead
                    : length == 2 ? lead & 0x1F
                    : length == 3 ? lead & 0x0F
                                  : lead & 0x07;
    *last = i;
    for (int k = 1; k < length && i + k < n; ++k) {
        code = (code << 6) | (text[i + k] & 0x3F);
        *last = i + k;
    }
    return code;
}

// A character as the layout and drawing read it: a backslash stands for the character after
// it (a backslash that ends the text is itself).
unsigned ReadChar(unsigned char const* text, int i, int n, int* last) {
    // Layout and drawing must both step through the text with this function, continuing at *last +
    // 1, or their indexes would drift apart. For "\<" it returns '<' and sets *last to the second
    // byte, so the layout, which looks for a tag only where a character starts, never sees that
    // '<' as one.
    unsigned code = Decode(text, i, n, last);
    if (code == '\\' && *last + 1 < n)
        code = Decode(text, *last + 1, n, last);
    return code;
}

// Text without a leading number gives 0. The clamp is done on the long, before narrowing, so a
// huge number becomes 1048576 instead of wrapping.
int TagInt(str const& value) {
    long v = std::strtol(value.c_str(), nullptr, 10);
    return int(std::max(-kMaxTagValue, std::min(kMaxTagValue, v)));
}

// A hexadecimal colour with or without '#'. With alpha allowed, eight digits are RRGGBBAA;
// otherwise the value is RRGGBB and opaque.
TColor ParseColor(str const& value, bool allowAlpha) {
    char const* digits = value.c_str();
    if (*digits == '#')
        ++digits;
    // Reading stops at the first character that is not a hexadecimal digit, and an empty value
    // gives opaque black. "#FF8000" becomes 0xFF8000, so red is 255 / 255, green 128 / 255 and
    // blue 0.
    uint32_t v = 0;
    for (char const* p = digits; *p; ++p) {
        char c = *p;
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0)
            break;
        v = v * 16 + uint32_t(d);
    }
    auto channel = [&](int shift) { return float((v >> shift) & 0xFF) / 255.0f; };
    if (allowAlpha && std::strlen(digits) == 8)
        return TColor(channel(24), channel(16), channel(8), channel(0));
    return TColor(channel(16), channel(8), channel(0), 1.0f);
}

// A prefix match lets a tag carry attributes, which follow its name directly once the spaces are
// gone. It also makes the order of the tests in ParseTag matter.
bool Starts(str const& tag, char const* prefix) {
    return std::strncmp(tag.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool SameColor(TColor const& a, TColor const& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

// ---- TTextState ----

TTextState::TTextState() { std::fill(mAlignments, mAlignments + kStackDepth, -1); }

TTextStyle& TTextState::CurrentStyle() {
    // The depth may run past the array when tags nest deeply, so the index is held to the last
    // entry.
    return mStyles[std::max(0, std::min(mStyleDepth, kStackDepth - 1))];
}

TTextStyle const& TTextState::CurrentStyle() const {
    return mStyles[std::max(0, std::min(mStyleDepth, kStackDepth - 1))];
}

int TTextState::CurrentAlignment() const {
    return mAlignments[std::max(0, std::min(mAlignmentDepth, kStackDepth - 1))];
}

void TTextState::PushStyle() {
    // The depth is counted even when there is no entry left to fill, so that each closing tag
    // still pairs with its opening tag and the outer styles come back at the right moment.
    ++mStyleDepth;
    if (mStyleDepth < kStackDepth)
        mStyles[mStyleDepth] = mStyles[mStyleDepth - 1];
}

void TTextState::PopStyle() { mStyleDepth = std::max(0, mStyleDepth - 1); }

// Values are 0 for left, 1 for centre and 2 for right. The bottom entry stays -1, meaning that no
// tag decides and the graphic's flags apply.
void TTextState::PushAlignment(int alignment) {
    ++mAlignmentDepth;
    if (mAlignmentDepth < kStackDepth)
        mAlignments[mAlignmentDepth] = alignment;
}

void TTextState::PopAlignment() { mAlignmentDepth = std::max(0, mAlignmentDepth - 1); }

// Drops spaces outside quotes and lowers the case of names, while text after '=' keeps its case
// until the next space, since font names and link ids may depend on it. <Font Size="12"
// Face="Foo.mvec"> comes out as fontsize="12"face="Foo.mvec". A tag longer than kMaxTagLength is
// cut there, which leaves room for the closing zero.
str TTextState::NormaliseTag(char const* text, int length) {
    char out[kMaxTagLength + 1];
    int used = 0;
    bool quoted = false;
    bool keepCase = false;
    for (int k = 0; k < length && used < kMaxTagLength; ++k) {
        char c = text[k];
        if (c == '"' || c == '\'') {
            quoted = !quoted;
        } else if (c == ' ') {
            keepCase = false;
            if (!quoted)
                continue;
        } else if (c == '=') {
            keepCase = true;
        }
        if (!keepCase && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        out[used++] = c;
    }
    out[used] = 0;
    return str(out);
}

bool TTextState::GetAttribute(str const& tag, str const& name, str* out) {
    int at = tag.find(name);
    if (at < 0)
        return false;
    unsigned from = unsigned(at) + name.length();
    // The first pair of double quotes after the name is taken; single quotes are tried only when
    // there is no such pair. *out is left alone on failure.
    for (char quote : {'"', '\''}) {
        int open = tag.find(quote, 0, from);
        if (open < 0)
            continue;
        int close = tag.find(quote, 0, unsigned(open) + 1);
        if (close < 0)
            continue;
        *out = tag.substr(unsigned(open) + 1, close - open - 1);
        return true;
    }
    return false;
}

// Applies one tag to the state and reports through the pointers what the layout itself must do.
// Apart from *tabPos, the outputs are written only when the tag calls for them, so the caller has
// to initialise them. An unknown tag still returns true and is swallowed without effect; false
// means that the '<' is to be read as a character.
bool TTextState::ParseTag(char const* text, int* consumed, bool* lineBreak, int* pad, bool* cursor,
                          bool* alignChanged, int* tabPos) {
    *tabPos = 0;
    if (!text || text[0] != '<')
        return false;
    char const* close = std::strchr(text + 1, '>');
    if (!close)
        return false;
    // The length leaves out both brackets and *consumed includes them: "<br>" has length 2 and
    // consumes 4 bytes.
    int length = int(close - text) - 1;
    *consumed = length + 2;
    str tag = NormaliseTag(text + 1, length);
    str value;

    // This test must come before the one for "b", whose prefix also matches "br".
    if (Starts(tag, "br")) {
        *lineBreak = true;
        if (GetAttribute(tag, "pad", &value))
            *pad = TagInt(value);
    } else if (Starts(tag, "/p")) {
        *lineBreak = true;
    } else if (Starts(tag, "a")) {
        if (GetAttribute(tag, "id", &value))
            mLinkId = value;
        if (GetAttribute(tag, "color", &value))
            mLinkColor = ParseColor(value, false);
        else
            mLinkColor = CurrentStyle().mColor;
    } else if (Starts(tag, "/a")) {
        mLinkId = "";
        mLinkColor = CurrentStyle().mColor;
    } else if (Starts(tag, "b")) {
        // Bold, italic and underline are plain flags, not stacks: one closing tag ends the effect
        // however often it was opened, and a closing font tag does not touch it.
        mBold = true;
    } else if (Starts(tag, "/b")) {
        mBold = false;
    } else if (Starts(tag, "i")) {
        mItalic = true;
    } else if (Starts(tag, "/i")) {
        mItalic = false;
    } else if (Starts(tag, "u")) {
        mUnderline = true;
    } else if (Starts(tag, "/u")) {
        mUnderline = false;
    } else if (Starts(tag, "cursor")) {
        *cursor = true;
    } else if (Starts(tag, "center") || Starts(tag, "left") || Starts(tag, "right")) {
        // The three opening names differ in their first letter, which is enough to choose the
        // alignment. The tag also ends the line, since a line has a single alignment.
        PushAlignment(tag[0] == 'c' ? 1 : tag[0] == 'l' ? 0 : 2);
        *lineBreak = true;
        *alignChanged = true;
    } else if (Starts(tag, "/center") || Starts(tag, "/left") || Starts(tag, "/right")) {
        PopAlignment();
        *lineBreak = true;
        *alignChanged = true;
    } else if (Starts(tag, "font")) {
        PushStyle();
        // Beyond the last entry the style stays that of the last entry.
        if (mStyleDepth < kStackDepth) {
            TTextStyle& style = mStyles[mStyleDepth];
            if (GetAttribute(tag, "size", &value))
                style.mSize = TagInt(value);
            if (GetAttribute(tag, "color", &value))
                style.mColor = ParseColor(value, true);
            if (GetAttribute(tag, "face", &value))
                style.mFont = value;
        }
    } else if (Starts(tag, "/font")) {
        PopStyle();
    } else if (Starts(tag, "outline")) {
        if (GetAttribute(tag, "color", &value))
            mOutlineColor = ParseColor(value, false);
        mOutlineSize = GetAttribute(tag, "size", &value) ? float(TagInt(value)) : 2.0f;
    } else if (Starts(tag, "/outline")) {
        mOutlineSize = 0;
        mOutlineColor = TColor();
    } else if (Starts(tag, "tab")) {
        // Tab positions are given in pixels and kept in quarter pixels. Since 0 means that there
        // is no tab, a position of 0 has no effect.
        if (GetAttribute(tag, "pos", &value))
            *tabPos = 4 * TagInt(value);
    }
    return true;
}

// ---- TTextRun ----

TTextRun::TTextRun(TTextState* state, int firstIndex, TMvecFont* substitute) {
    TTextStyle const& style = state->CurrentStyle();
    TFontData* fonts = FontCache();
    TMvecFont* own = fonts ? fonts->GetMvec(style.mFont) : nullptr;
    if (substitute) {
        mStandbyFont = own;
        mFont = substitute;
    } else {
        mFont = own;
    }
    if (mFont) {
        float em = mFont->GetAscent() + mFont->GetDescent();
        // A font without metrics (an empty one) takes no room instead of dividing by zero.
        if (em > 0)
            mScale = mFont->GetLinePercent() * float(style.mSize) * 4 / em;
        if (style.mFont.find(kSmallFamily) >= 0)
            mScale *= kSmallFamilyScale;
        mBaseline = Trunc(mScale * (mFont->GetAscent() + mFont->GetLeading(true)));
    }
    mSize = style.mSize;
    mColor = style.mColor;
    mBold = state->mBold;
    mItalic = state->mItalic;
    mUnderline = state->mUnderline;
    mLinkId = state->mLinkId;
    mLinkColor = state->mLinkColor;
    mOutlineSize = state->mOutlineSize;
    mOutlineColor = state->mOutlineColor;
    mFirstIndex = firstIndex;
}

// ---- TTextGraphic ----

TTextGraphic::TTextGraphic() {
    // The setting is read once per graphic, so changing it later affects only graphics made
    // afterwards.
    mSpriteRender = TPlatform::GetConfig(TPlatform::kTextGraphicSpriteRender, "").to_int() > 0;
}

TTextGraphic::~TTextGraphic() {}

TTextGraphic* TTextGraphic::Create(str text, unsigned width, unsigned height, unsigned flags,
                                   char const* font, unsigned size, TColor const& color) {
    // The fields are set directly instead of through the setters, so the text is laid out once.
    // The caller owns the result and hands it back through Destroy.
    TTextGraphic* graphic = new TTextGraphic();
    graphic->mFlags = flags;
    graphic->mFont = font && *font ? font : kBuiltInFont;
    graphic->mSize = int(size);
    graphic->mColor = color;
    graphic->mWidth = int(width);
    graphic->mHeight = int(height);
    graphic->mText = text;
    if (text.length() > 0)
        graphic->RenderText();
    return graphic;
}

void TTextGraphic::Destroy(TTextGraphic* text) { delete text; }

str TTextGraphic::EscapeMarkup(str const& text) {
    str out;
    for (char const* p = text.c_str(); *p; ++p) {
        // ReadChar undoes this. The text a<b\c becomes a\<b\\c; '>' needs no escape because only
        // '<' can open a tag.
        if (*p == '<' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out;
}

void TTextGraphic::SetText(str text) {
    if (text == mText)
        return;
    mText = text;
    RenderText();
}

void TTextGraphic::SetFont(char const* font) {
    // The default name is filled in before the comparison, so passing null or an empty name to a
    // graphic that already uses the built-in font costs no layout.
    str name = font && *font ? font : kBuiltInFont;
    if (name == mFont)
        return;
    mFont = name;
    RenderText();
}

void TTextGraphic::SetColor(TColor const& color) {
    if (SameColor(color, mColor))
        return;
    mColor = color;
    RenderText();
}

void TTextGraphic::SetRotation(float degrees, unsigned pivotX, unsigned pivotY) {
    const double kPi = 3.14159265358979323846;
    double radians = double(degrees) * kPi / 180.0;
    float c = float(std::cos(radians));
    float s = float(std::sin(radians));
    // Angles that are nearly a whole turn are snapped to no rotation. At 360 degrees the computed
    // sine is a tiny non-zero number, which would otherwise send Draw through its rotation branch.
    if (std::fabs(c - 1.0f) < 0.0001f && std::fabs(s) < 0.0001f) {
        c = 1.0f;
        s = 0.0f;
    }
    mRotationCos = c;
    mRotationSin = s;
    mPivotX = int(pivotX);
    mPivotY = int(pivotY);
    RenderText();
}

void TTextGraphic::RenderText() {
    // The old layout is dropped before the font check, so a failed layout leaves no lines that
    // point into text already replaced.
    mLines.clear();
    mTotalHeight = 0;
    mVerticalAnchor = 0;
    mVerticalOffset = 0;
    mState = TTextState();
    // The bottom of the style stack holds the graphic's own font, size and colour, which return
    // once all font tags are closed.
    mState.mStyles[0].mFont = mFont;
    mState.mStyles[0].mSize = mSize;
    mState.mStyles[0].mColor = mColor;

    TFontData* fonts = FontCache();
    if (!fonts) {
        WriteDbg("Text cannot be laid out before the platform exists");
        return;
    }
    TMvecFont* substituteFont = fonts->GetMvec(kSubstituteFont);
    int alignOverride = -1;
    bool substitute = false;
    unsigned char const* text = reinterpret_cast<unsigned char const*>(mText.c_str());
    int n = int(mText.length());
    // No tag starts after the last '>': '<' there is read as a character without a search.
    char const* lastClose = std::strrchr(mText.c_str(), '>');
    int tagLimit = lastClose ? int(lastClose - mText.c_str()) : -1;
    int i = 0;

    // Each pass builds one line and each pass of the inner loop one run. Text that ends with a
    // newline gets no extra empty line, because i has then reached n.
    while (i < n) {
        boost::shared_ptr<TTextLine> line = boost::make_shared<TTextLine>();
        // The state as each run of the line began, to read again what a word wrap moves to
        // the next line.
        std::vector<TTextState> runStates;
        bool lineBreak = false;
        bool alignChanged = false;
        int pad = 0;
        bool italic = false;
        bool firstGlyph = true;
        bool firstChar = true;
        // A spaceX of 0 means that the line has no space to break at yet. A space at the very
        // start of a line also leaves it 0, so it cannot produce an empty line.
        int lastSpace = i;
        float spaceX = 0, x = 0, overhang = 0, firstShift = 0;
        float firstOutline = 0, lastOutline = 0;

        while (i < n && !lineBreak) {
            // One state is stored per run, in step with line->mRuns, so the same index serves both
            // when a wrap goes back.
            runStates.push_back(mState);
            TTextRun run(&mState, i, substitute ? substituteFont : nullptr);
            TMvecFont* font = run.mFont;
            run.mXStart = Round(x) / 4;
            float shift = 0;
            // Switching between upright and slanted glyphs needs extra room. Draw repeats this
            // shift with the same formula and also starts each line upright; change both together
            // or the drawn text leaves its measured place.
            if (bool(run.mItalic) != italic) {
                shift = run.mScale / 3 * (run.mItalic ? font->GetDescent() : font->GetAscent());
                x += shift;
                italic = run.mItalic;
            }

            bool content = false;
            bool anyChar = false;
            for (;;) {
                if (i >= n) {
                    run.mLastIndex = n - 1;
                    break;
                }
                int consumed = 0, tab = 0;
                bool tagBreak = false, tagCursor = false, tagAlign = false;
                if (text[i] == '<' && i < tagLimit &&
                    mState.ParseTag(mText.c_str() + i, &consumed, &tagBreak, &pad, &tagCursor,
                                    &tagAlign, &tab)) {
                    if (tagCursor && !anyChar)
                        x -= shift;
                    // A cursor or a plain break gives the line the height of its run even without
                    // characters. Alignment tags do not, so <center> at the start of the text ends
                    // a line of height 0 instead of leaving a gap.
                    if (tagCursor || (tagBreak && !tagAlign))
                        content = true;
                    run.mLastIndex = i - 1;
                    run.mCursor = tagCursor;
                    i += consumed;
                    lineBreak = lineBreak || tagBreak;
                    alignChanged = alignChanged || tagAlign;
                    if (tab != 0) {
                        // A tab moves to an absolute position measured from the start of the line,
                        // not forward from the current one.
                        x = float(tab);
                        run.mTabPosition = tab;
                    }
                    break;
                }

                content = true;
                int e = i;
                unsigned code = ReadChar(text, i, n, &e);
                float xBefore = x;
                if (code == ' ') {
                    lastSpace = e;
                    spaceX = x;
                }
                // The style's own font has this character again, so the substitute run ends before
                // it. The index i is not advanced: the next run reads the character once more in
                // the right font.
                if (run.mStandbyFont && run.mStandbyFont->GetGlyphIndex(code) >= 0) {
                    run.mLastIndex = i - 1;
                    substitute = false;
                    break;
                }
                int glyph = font->GetGlyphIndex(code);
                // A switch happens only if the substitute really has the glyph; otherwise the two
                // fonts could hand the character back and forth forever. A character that neither
                // font has is consumed and takes no width.
                if (glyph < 0 && substituteFont->GetGlyphIndex(code) >= 0) {
                    run.mLastIndex = i - 1;
                    substitute = true;
                    break;
                }
                if (glyph >= 0) {
                    // Here x is the right edge of the ink, not the pen position, so a glyph that
                    // reaches past its advance counts in full for wrapping. With scale 1, advance
                    // 10 and right edge 12, x becomes 12 and overhang -2, and the next glyph
                    // starts at 10.
                    float start = x + overhang;
                    float advance = font->GetGlyphAdvance(glyph);
                    float right = font->GetGlyphMaxX(glyph);
                    if (right > advance) {
                        x = start + right * run.mScale;
                        overhang = run.mScale * (advance - right);
                    } else {
                        x = start + advance * run.mScale;
                        overhang = 0;
                    }
                    if (firstGlyph) {
                        // Moves the line so that the ink of its first glyph starts 4 quarter
                        // pixels, one pixel, from the edge. With scale 1 and a left edge of 2 the
                        // shift is 2. It reaches drawing through the line's offset below.
                        firstShift = 4 - run.mScale * font->GetGlyphMinX(glyph);
                        x += firstShift;
                        firstOutline = run.mOutlineSize;
                        firstGlyph = false;
                    }
                    lastOutline = run.mOutlineSize;
                }
                bool lineFirst = firstChar;
                firstChar = false;
                anyChar = true;

                if (code == '\n') {
                    run.mLastIndex = i - 1;
                    lineBreak = true;
                    i = e + 1;
                    break;
                }
                // The outlines at both ends and one spare pixel must fit as well. With a width of
                // 100 and outlines of 2 on both sides, (2 + 1 + 2) * 4 = 20 quarter pixels are
                // reserved, so x may reach 380, which is 95 pixels.
                if (Round((firstOutline + 1 + lastOutline) * 4 + x) > 4 * mWidth) {
                    lineBreak = true;
                    if (spaceX != 0) {
                        // When the space lies in the current run, the run is simply cut before it.
                        // The space itself belongs to neither line.
                        if (lastSpace >= run.mFirstIndex) {
                            run.mLastIndex = lastSpace - 1;
                        } else {
                            // The space lies in an earlier run. Walk back to the last run that
                            // starts at or before it, drop the runs after that one and cut it
                            // before the space.
                            size_t holder = line->mRuns.size();
                            while (holder > 0 && line->mRuns[holder - 1].mFirstIndex > lastSpace)
                                --holder;
                            holder = holder > 0 ? holder - 1 : 0;
                            line->mRuns.erase(line->mRuns.begin() + long(holder) + 1,
                                              line->mRuns.end());
                            line->mRuns[holder].mLastIndex = lastSpace - 1;
                            // The tags after the space are read again on the next line, so
                            // they must apply to the state they first applied to.
                            mState = runStates[holder];
                            // Leaves the current run empty, as its characters are read again on
                            // the next line.
                            run.mLastIndex = run.mFirstIndex - 1;
                        }
                        x = spaceX;
                        i = lastSpace + 1;
                    } else if (lineFirst || mLegacyLineWrap) {
                        // The character stays although it does not fit. For the first character of
                        // a line this is what guarantees progress: moved to the next line, it
                        // would overflow there too, without end.
                        run.mLastIndex = e;
                        i = e + 1;
                    } else {
                        // The character moves to the next line: i stays on it and the width goes
                        // back to what it was before.
                        run.mLastIndex = i - 1;
                        x = xBefore;
                    }
                    break;
                }
                if (e == n - 1) {
                    run.mLastIndex = e;
                    i = e + 1;
                    break;
                }
                i = e + 1;
            }

            run.mXEnd = Round(x) / 4;
            // A run that holds nothing must not raise the line, so a large font opened and closed
            // without text leaves the height as it was.
            if (!content) {
                run.mSize = 0;
                run.mBaseline = 0;
            }
            line->mRuns.push_back(run);
        }

        for (TTextRun const& run : line->mRuns) {
            line->mHeight = std::max(line->mHeight, run.mSize);
            line->mAscent = std::max(line->mAscent, run.mBaseline);
        }
        line->mHeight += pad;
        int w = Round(x) / 4;
        int alignment = alignOverride != -1       ? alignOverride
                        : (mFlags & kCenter) != 0 ? 1
                        : (mFlags & kRight) != 0  ? 2
                                                  : 0;
        // The anchor is not scaled later, while the offset is, which keeps the alignment at any
        // scale. For a width of 200 and a line of 60, the anchor is 100 and the offset -30; at
        // scale 2 the line runs from 40 to 160, still centred, before the small shift added below.
        if (alignment == 1) {
            line->mAnchor = mWidth / 2;
            line->mOffset = float(-w) * 0.5f;
        } else if (alignment == 2) {
            line->mAnchor = mWidth - Round(lastOutline) - 1;
            line->mOffset = float(-w);
        } else {
            line->mAnchor = Round(firstOutline);
            line->mOffset = 0;
        }
        line->mOffset += firstShift / 4 + 0.5f;
        // Applied after the line has been placed, because the tag ended that line and counts from
        // the next one. Closing the outermost tag gives -1, which returns the choice to the flags.
        if (alignChanged)
            alignOverride = mState.CurrentAlignment();
        mTotalHeight += line->mHeight;
        mLines.push_back(line);
    }

    if (mFlags & kVerticalCenter) {
        mVerticalAnchor = mHeight / 2;
        mVerticalOffset = -float(mTotalHeight) / 2;
    } else if (mFlags & kBottom) {
        mVerticalAnchor = mHeight;
        mVerticalOffset = -float(mTotalHeight);
    }
}

namespace {

// The first line shown at a scroll position: its fraction dropped, negative taken as 0.
size_t FirstLine(float scroll, size_t lines) {
    if (!(scroll > 0))
        return 0;
    return scroll >= float(lines) ? lines : size_t(scroll);
}

}  // namespace

void TTextGraphic::GetTextBounds(TRect* out, float scale) {
    bool any = false;
    float left = 0, right = 0;
    for (size_t k = FirstLine(mScroll, mLines.size()); k < mLines.size(); ++k) {
        TTextLine const& line = *mLines[k];
        if (line.mRuns.empty())
            continue;
        // As in drawing, scale applies to the offset and the run positions but not to the anchor.
        float l = float(line.mAnchor) + scale * (line.mOffset + float(line.mRuns.front().mXStart));
        float r = float(line.mAnchor) + scale * (line.mOffset + float(line.mRuns.back().mXEnd));
        left = any ? std::min(left, l) : l;
        right = any ? std::max(right, r) : r;
        any = true;
    }
    out->left = Trunc(left);
    out->right = Trunc(right);
    out->top = Trunc(scale * mVerticalOffset) + mVerticalAnchor;
    out->bottom = Trunc(scale * float(mTotalHeight) + float(out->top));
}

int TTextGraphic::GetMaxScroll(float scale, int lineSpacing) {
    int result = int(mLines.size());
    float sum = 0;
    // Adds up lines from the last one upward to find the earliest line from which the rest still
    // fits. With a height of 100 and five lines of 30 at scale 1 without spacing, the sums are 30,
    // 60, 90 and 120, so the result is 2. If even the last line is too tall, the result is the
    // line count.
    for (int k = int(mLines.size()) - 1; k >= 0; --k) {
        sum += float(lineSpacing + mLines[size_t(k)]->mHeight) * scale;
        if (sum > float(mHeight))
            break;
        result = k;
    }
    return result;
}

str TTextGraphic::Pick(TPoint const& point, int lineSpacing) {
    // Works on the layout at scale 1 and without rotation, so the point must be given in those
    // terms. The first line shown is taken to sit at the top.
    float y = float(mVerticalAnchor) + mVerticalOffset;
    float px = float(point.x), py = float(point.y);
    for (size_t k = FirstLine(mScroll, mLines.size()); k < mLines.size(); ++k) {
        TTextLine const& line = *mLines[k];
        // The spacing above a line belongs to that line, so there is no dead strip between two
        // lines.
        if (py >= y - float(lineSpacing) && py < y + float(line.mHeight)) {
            for (TTextRun const& run : line.mRuns) {
                float start = float(line.mAnchor + run.mXStart) + line.mOffset;
                float end = float(line.mAnchor + run.mXEnd) + line.mOffset;
                if (start <= px && px < end)
                    return run.mLinkId;
            }
        }
        y += float(lineSpacing + line.mHeight);
    }
    return str();
}

bool TTextGraphic::Rollover(TPoint const* point, int lineSpacing) {
    // A null point clears the hovered link. The result tells whether the link changed; no new
    // layout is needed, because Draw picks the colour by comparing ids.
    str link = point ? Pick(*point, lineSpacing) : str();
    bool changed = link != mHoveredLink;
    mHoveredLink = link;
    return changed;
}

void TTextGraphic::Draw(TRect const& rect, float scale, int lineSpacing, float alpha,
                        boost::shared_ptr<TTexture> target) {
    // A rectangle upside down has no room for any line.
    unsigned maxHeight = rect.bottom > rect.top ? unsigned(rect.bottom - rect.top) : 0;
    Draw(TVec2(float(rect.left), float(rect.top)), maxHeight, scale, lineSpacing, alpha, target);
}

void TTextGraphic::Draw(TVec2 const& position, unsigned int maxHeight, float scale, int lineSpacing,
                        float alpha, boost::shared_ptr<TTexture> target) {
    // The negated test also rejects a NaN scale.
    if (!(scale >= 0))
        return;
    TPlatform* platform = TPlatform::GetInstance();
    TQzMiniVecDraw* draw = platform ? platform->GetVecDraw() : nullptr;
    if (!draw) {
        // The flag is shared by all graphics, so the message is written once and not on every
        // frame.
        static bool sReported = false;
        if (!sReported)
            WriteDbg("Text is not drawn: there is no display yet");
        sReported = true;
        return;
    }

    TVec2 origin = position;
    // Without a target texture the position is relative to the viewport; with one it is used as it
    // stands.
    if (!target) {
        TRect viewport;
        TRenderer::GetInstance()->GetViewport(&viewport);
        origin.x += float(viewport.left);
        origin.y += float(viewport.top);
    }
    float cs = mRotationCos, sn = mRotationSin;
    draw->mRotationCos = cs;
    draw->mRotationSin = sn;

    float lineTop = mSpriteRender ? float(mVerticalAnchor) / scale + mVerticalOffset
                                  : scale * mVerticalOffset + float(mVerticalAnchor);
    float scroll = mScroll > 0 ? mScroll : 0;
    size_t firstLine = FirstLine(scroll, mLines.size());
    float baseY = origin.y - (scroll - float(firstLine)) * float(mSize) * scale;
    unsigned char const* text = reinterpret_cast<unsigned char const*>(mText.c_str());
    int n = int(mText.length());

    for (size_t k = firstLine; k < mLines.size(); ++k) {
        TTextLine const& line = *mLines[k];
        float bottom = mSpriteRender ? (lineTop + float(mSize)) * scale
                                     : float(line.mHeight) * scale + lineTop;
        // A line whose bottom falls outside the height is left out whole, not clipped, but still
        // moves lineTop on.
        if (!line.mRuns.empty() && bottom >= 0 && bottom <= float(maxHeight)) {
            float penX = 0, penY = 0;
            bool italic = false;
            for (TTextRun const& run : line.mRuns) {
                TMvecFont* font = run.mFont;
                if (!font)
                    continue;
                draw->mItalic = run.mItalic != 0;
                draw->mOutlineWidth[0] = 0;
                draw->mOutlineWidth[1] = 0;
                bool outlined = run.mOutlineSize != 0;
                if (outlined) {
                    draw->mOutlineWidth[0] = run.mOutlineSize;
                    draw->SetColor(kOutline0Slot, run.mOutlineColor, alpha);
                }
                // The length test matters: runs outside links have an empty id, which would equal
                // an empty hovered id and give them the link colour. Runs that share an id light
                // up together, even across lines.
                bool hovered = mHoveredLink.length() > 0 && mHoveredLink == run.mLinkId;
                TColor colour = hovered ? run.mLinkColor : run.mColor;
                if (run.mBold || font->GetForceBold()) {
                    // Bold is drawn as an outline in the text's own colour. With size 40, scale 1
                    // and a bold scale of 1 the stroke is 0.5; an outline of 2 is then widened to
                    // 2.5 and the stroke takes the second slot.
                    float stroke = float(run.mSize) * scale * kBoldStroke * font->GetBoldScale();
                    draw->mOutlineWidth[outlined ? 1 : 0] = stroke;
                    draw->SetColor(outlined ? kOutline1Slot : kOutline0Slot, colour, alpha);
                    // The outline stays visible around the thickened glyphs.
                    if (outlined)
                        draw->mOutlineWidth[0] += stroke;
                }

                float ox = scale * line.mOffset + float(line.mAnchor);
                float oy = (float(line.mAscent) / 4 + lineTop) * scale;
                // Turns the line's start around the pivot before the origin is added, so the pivot
                // is relative to the text and not to the screen. With y pointing down, a quarter
                // turn takes (10, 0) to (0, 10) around a pivot at zero.
                if (sn != 0) {
                    float dx = ox - float(mPivotX), dy = oy - float(mPivotY);
                    ox = dx * cs - dy * sn + float(mPivotX);
                    oy = dx * sn + dy * cs + float(mPivotY);
                }
                ox += origin.x;
                oy += baseY;
                draw->Start(ox, oy, target);
                draw->SetColor(kTextSlot, colour, alpha);

                if (bool(run.mItalic) != italic) {
                    float v = scale * run.mScale / 3 *
                              (run.mItalic ? font->GetDescent() : font->GetAscent());
                    penX += v * cs;
                    penY += v * sn;
                    italic = run.mItalic != 0;
                }
                float startX = penX, startY = penY;
                float advanceSum = 0;
                int i = run.mFirstIndex;
                // An emptied run has its last index before its first, so nothing is drawn for it.
                while (i >= 0 && i <= run.mLastIndex && i < n) {
                    int e = i;
                    unsigned code = ReadChar(text, i, n, &e);
                    int glyph = font->GetGlyphIndex(code);
                    if (glyph >= 0) {
                        // Set again for each glyph, because the vertical factor varies by glyph
                        // and the cursor and underline boxes below overwrite both.
                        draw->mScaleX = scale * run.mScale;
                        draw->mScaleY = draw->mScaleX * font->GetGlyphScaleY(glyph);
                        draw->Draw(font->GetGlyphData(glyph), Round(penX), Trunc(penY));
                        float advance = font->GetGlyphAdvance(glyph);
                        float a = advance * run.mScale * scale;
                        penX += a * cs;
                        penY += a * sn;
                        advanceSum += advance;
                    }
                    i = e + 1;
                }
                // The pen jumps to the tab position along the rotated baseline, matching the jump
                // made in the layout.
                if (run.mTabPosition != 0) {
                    penX = float(run.mTabPosition) * cs;
                    penY = float(run.mTabPosition) * sn;
                }
                if (run.mCursor) {
                    draw->mScaleX = 1;
                    draw->mScaleY = scale * run.mScale;
                    DrawBox(draw, 0, Round(font->GetDescent()), 3, Round(-font->GetAscent()),
                            Round(penX), Trunc(penY));
                }
                if (run.mUnderline) {
                    // The box is one unit wide and stretched to the sum of the advances: a run
                    // scale of 0.08 and a sum of 2000 give 160 quarter pixels, or 40 pixels, at
                    // scale 1. The vertical factor of 1 keeps the thickness the same for all text
                    // sizes.
                    draw->mScaleX = scale * run.mScale * advanceSum;
                    draw->mScaleY = 1;
                    // The line must not take on the run's outline, bold stroke or slant. The next
                    // run sets these fields again before it draws.
                    draw->mOutlineWidth[0] = 0;
                    draw->mOutlineWidth[1] = 0;
                    draw->mItalic = false;
                    DrawBox(draw, 0, 8, 1, 11, Round(startX), Trunc(startY));
                }
            }
        }
        lineTop += float(lineSpacing + line.mHeight);
    }
    draw->Stop();
}
