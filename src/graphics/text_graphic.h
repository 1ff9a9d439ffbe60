// TTextGraphic: rich text laid out once into lines of style runs inside a box and drawn any
// number of times through the glyph rasteriser. The text is UTF-8 with inline tags (bold,
// italic, underline, fonts, colours, outlines, links, alignment, tabs, breaks, a cursor mark);
// a backslash makes the next character plain text. Text from outside (player names, chat)
// goes through EscapeMarkup first, so that its tags show as typed.
//
// Units: x along a line is in quarter pixels, y between lines in whole pixels; a run's scale
// turns font units into quarter pixels.
#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "base/color.h"
#include "base/rect.h"
#include "base/str.h"
#include "base/vec.h"

class TMvecFont;
class TTexture;

struct TTextStyle {
    str mFont;
    int mSize = 16;
    TColor mColor;
};

// The style the tags change while a text is laid out.
class TTextState {
public:
    // Entries of the style and alignment stacks. Deeper nesting still counts, so pops stay
    // balanced, but reads and writes stop at the last entry.
    static constexpr int kStackDepth = 32;
    // A tag is matched on at most this many characters of its normalised text.
    static constexpr int kMaxTagLength = 128;

    TTextState();

    // False when the text does not start with a tag ('<' up to the first '>'). Otherwise
    // applies the tag, stores the bytes it occupies, clears the tab position and sets the
    // other outputs the tag names: a line break (br, /p and the alignment tags), the extra
    // height of a br, the cursor mark, an alignment change, a tab position in quarter pixels.
    bool ParseTag(char const* text, int* consumed, bool* lineBreak, int* pad, bool* cursor,
                  bool* alignChanged, int* tabPos);
    // The value of an attribute of a normalised tag: between the first pair of double
    // quotes after the name, else the first pair of single quotes.
    static bool GetAttribute(str const& tag, str const& name, str* out);
    // Spaces outside quotes dropped, letters lower-cased except from an '=' up to the next
    // space, at most kMaxTagLength characters.
    static str NormaliseTag(char const* text, int length);

    // The style and alignment in effect (the last entry when nesting runs deeper).
    TTextStyle& CurrentStyle();
    TTextStyle const& CurrentStyle() const;
    int CurrentAlignment() const;

    void PushStyle();
    void PopStyle();
    void PushAlignment(int alignment);
    void PopAlignment();

    TTextStyle mStyles[kStackDepth];
    int mStyleDepth = 0;
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    // -1: the text's flags decide; 0 left, 1 centre, 2 right.
    int mAlignments[kStackDepth];
    int mAlignmentDepth = 0;
    str mLinkId;
    TColor mLinkColor;
    float mOutlineSize = 0;
    TColor mOutlineColor;
};

// A run of characters in one style on one line.
class TTextRun {
public:
    // A run in the state's current style starting at the byte firstIndex; with a substitute
    // the run draws in it and keeps its own font as the stand-by.
    TTextRun(TTextState* state, int firstIndex, TMvecFont* substitute);

    TMvecFont* mFont = nullptr;
    float mScale = 0;   // quarter pixels per font unit
    int mSize = 0;      // pixels
    int mBaseline = 0;  // quarter pixels below the line's top
    TMvecFont* mStandbyFont = nullptr;
    TColor mColor;
    unsigned char mBold = 0;
    unsigned char mItalic = 0;
    unsigned char mUnderline = 0;
    unsigned char mCursor = 0;
    // Byte offsets into the text, both inclusive; the last is -2 while the run is open and
    // first - 1 for an empty run.
    int mFirstIndex = 0;
    int mLastIndex = -2;
    int mXStart = 0;  // pixels from the line's origin
    int mXEnd = 0;
    str mLinkId;
    TColor mLinkColor;
    float mOutlineSize = 0;
    TColor mOutlineColor;
    int mTabPosition = 0;  // quarter pixels; 0 = none
};

struct TTextLine {
    int mHeight = 0;    // pixels
    int mAscent = 0;    // quarter pixels: the largest baseline of the runs
    int mAnchor = 0;    // pixels from the box's left edge
    float mOffset = 0;  // pixels from the anchor to the line's drawing origin
    std::vector<TTextRun> mRuns;
};

class TTextGraphic {
public:
    enum {
        kCenter = 1,
        kRight = 2,
        kVerticalCenter = 4,
        kBottom = 8,
    };

    // Set by the configuration key "legacylinewrap": an overlong word then keeps the
    // character that does not fit on its line. The flag is the configuration's own.
    static bool& mLegacyLineWrap;

    // A null or empty font is the built-in font.
    static TTextGraphic* Create(str text, unsigned width, unsigned height, unsigned flags,
                                char const* font, unsigned size, TColor const& color);
    static void Destroy(TTextGraphic* text);
    TTextGraphic(TTextGraphic const&) = delete;
    TTextGraphic& operator=(TTextGraphic const&) = delete;

    // Text shown exactly as given: every '<' and '\' gets a backslash before it.
    static str EscapeMarkup(str const& text);

    // Each lays the text out again when the value changes.
    void SetText(str text);
    void SetFont(char const* font);
    void SetColor(TColor const& color);
    void SetRotation(float degrees, unsigned pivotX, unsigned pivotY);
    str GetFont() const { return mFont; }
    str GetText() const { return mText; }

    void RenderText();

    void GetTextBounds(TRect* out, float scale);
    int GetLineCount() const { return int(mLines.size()); }
    // The first line from which the rest fits the box's height.
    int GetMaxScroll(float scale, int lineSpacing);
    // The link id under a point of the box; empty when none.
    str Pick(TPoint const& point, int lineSpacing);
    // Hovers the link under the point (none for a null point); true when that changed.
    bool Rollover(TPoint const* point, int lineSpacing);
    str GetHoveredLink() const { return mHoveredLink; }

    // Draws with the box's top-left at the position (pixels), into the target when it is not
    // empty, else on the screen inside the current 2-D pass. Lines whose bottom lies below
    // maxHeight are left out.
    void Draw(TVec2 const& position, unsigned int maxHeight, float scale, int lineSpacing,
              float alpha, boost::shared_ptr<TTexture> target);
    void Draw(TRect const& rect, float scale, int lineSpacing, float alpha,
              boost::shared_ptr<TTexture> target);

    std::vector<boost::shared_ptr<TTextLine>> const& GetLines() const { return mLines; }
    int GetTotalHeight() const { return mTotalHeight; }
    int GetVerticalAnchor() const { return mVerticalAnchor; }
    float GetVerticalOffset() const { return mVerticalOffset; }

    // The first visible line, possibly fractional; the owner sets it.
    float mScroll = 0;

private:
    TTextGraphic();
    ~TTextGraphic();

    str mText;
    TTextState mState;
    int mVerticalAnchor = 0;
    int mTotalHeight = 0;
    int mWidth = 0;
    int mHeight = 0;
    float mRotationCos = 1;
    float mRotationSin = 0;
    int mPivotX = 0;
    int mPivotY = 0;
    std::vector<boost::shared_ptr<TTextLine>> mLines;
    str mFont;
    int mSize = 16;
    TColor mColor;
    float mVerticalOffset = 0;
    str mHoveredLink;
    unsigned mFlags = 0;
    bool mSpriteRender = false;
};
