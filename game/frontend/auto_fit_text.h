// TAutoFitText (window type "AutoFitText"): a text window that sets each text at its style's
// font size and shrinks it, 2 points at a time, until it lays out on one line.
#pragma once

#include "ui/text.h"

TWindow* TAutoFitTextDynamicCreate();

class TAutoFitText : public TText {
public:
    static constexpr int kDefaultFontSize = 20;

    TAutoFitText() : TText(false), mFontSize(kDefaultFontSize) {}

    static int ClassId();
    char const* GetTypeName() override { return "TAutoFitText"; }
    bool IsKindOf(int id) override { return id == ClassId() || TText::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    using TText::Init;
    // Down to 2 or 3 points; a text that never fits keeps the smallest size tried.
    void SetText(str text) override;

    int GetFontSize() const { return mFontSize; }

private:
    int mFontSize;
};
