// TText: a window that shows one piece of laid-out text with inline markup. Labels may be
// string-table keys. A link in the text names a button of the same modal window: clicking it
// runs that button's command as if the button had been pressed. A window made with a zero
// width or height never gets its text graphic and stays inert.
#pragma once

#include "base/color.h"
#include "ui/window.h"

class TTextGraphic;

TWindow* TTextDynamicCreate();

class TText : public TWindow {
public:
    // Defaults of the "font" style entries.
    static char const* const kDefaultFont;
    static constexpr unsigned int kDefaultFontSize = 16;
    // A font size of 0 in a style.
    static constexpr unsigned int kZeroFontSize = 12;

    // Capture sets window flag 0x4.
    explicit TText(bool capture);
    ~TText() override;

    static int ClassId();
    char const* GetTypeName() override { return "TText"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void Draw() override;
    // Scrolls so that 0 shows the first line and 1 half a line past the last first line from
    // which the rest fits; the second value is not used.
    void SetScroll(float position, float unused) override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnMouseLeave() override;

    // Nothing without a text graphic or for the current text; redraws only when the old text
    // was not empty.
    virtual void SetText(str text);
    virtual str GetText();

    // Makes the text graphic for a box of that size; false for a zero width or height.
    bool Create(str text, unsigned int width, unsigned int height, unsigned int flags,
                char const* font, unsigned int size, TColor const& color);
    // Does not redraw.
    void SetAlpha(float alpha) { mAlpha = alpha; }
    float GetAlpha() const { return mAlpha; }
    // At scale 1; an empty rectangle without a text graphic.
    void GetTextBounds(TRect* rect);
    // 0 without a text graphic.
    int GetLineCount();
    // How far past the last first line SetScroll(1) may go, in lines.
    void SetScrollSlack(float slack) { mScrollSlack = slack; }
    TTextGraphic* GetTextGraphic() const { return mTextGraphic; }
    str const& GetPressedLink() const { return mPressedLink; }

protected:
    TTextGraphic* mTextGraphic;
    float mScale;
    float mAlpha;
    int mLineSpacing;
    float mScrollSlack;
    str mPressedLink;
};
