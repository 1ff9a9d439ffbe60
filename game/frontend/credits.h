// TCredits (window type "CreditsWindow"): the credits, scrolled up the window over a particle
// effect. The text file named by the style holds one credits line per line: "left|right"
// fills the two columns, any other line spans both; "[" and "]" mark the parts drawn in the
// header colour. After an intro pause the text runs up over the style's "time" and starts
// again from the top.
#pragma once

#include "base/color.h"
#include "base/str.h"
#include "particles/lua_particle_system.h"
#include "ui/window.h"

class TTextGraphic;

// One entry as marked-up text: blanks and tabs around it dropped (the end in place), "[" and
// "]" turned into a font tag of the colour ("rrggbbaa" digits) and its end, a line feed after.
str CreditLine(char* line, str colour);

TWindow* TCreditsDynamicCreate();

class TCredits : public TWindow {
public:
    static char const* const kEffect;

    TCredits();
    ~TCredits() override;

    static int ClassId();
    char const* GetTypeName() override { return "TCredits"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void Draw() override;
    // Moves the particles on by the milliseconds since the last step.
    bool OnTaskAnimate() override;

    // The line each text shows first at the current time (0 before the first draw).
    float GetFirstLine() const;
    TTextGraphic* GetLeftText() const { return mLeftText; }
    TTextGraphic* GetRightText() const { return mRightText; }
    TTextGraphic* GetFullText() const { return mFullText; }
    int GetScrollDistance() const { return mScrollDistance; }

private:
    TTextGraphic* mLeftText;
    TTextGraphic* mRightText;
    TTextGraphic* mFullText;
    unsigned mStartTime;
    int mScrollDistance;
    str mFont;
    int mFontSize;
    int mColumnGap;
    unsigned mRunTime;
    unsigned mIntroPause;
    int mColumnWidth;
    TColor mFontColor;
    str mHeaderColor;
    str mFile;
    unsigned mLastAnimationTime;
    TLuaParticleSystem mParticles;
};
