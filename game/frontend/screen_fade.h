// Full-screen fades. TScreenFade ("ScreenFade") covers the 800 x 600 screen with black at an
// opacity the game and the scripts set; the Lua global "SetFade" reaches the newest one.
// TTimedFade ("TimedFade") starts black, clears over the style's "length" seconds and then
// pops the top modal window, for fading into a new screen.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/task.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

class TScreenFade;
class TTexture;

// Fills the fade's black texture again after the textures were lost.
class TScreenFadeRefresh : public TTask {
public:
    explicit TScreenFadeRefresh(TScreenFade* fade) : mFade(fade) {}
    bool DoTask() override;

private:
    TScreenFade* mFade;
};

TWindow* TScreenFadeDynamicCreate();

class TScreenFade : public TWindow, public TLuaBoundObject {
public:
    // The texture's side: drawn at kDrawScale it spans 800 pixels, the whole logical screen.
    static unsigned const kTextureSize = 4;
    static constexpr float kDrawScale = 200.0f;
    static constexpr float kCentreX = 400.0f;
    static constexpr float kCentreY = 300.0f;
    static unsigned const kScreenWidth = 800;
    static unsigned const kScreenHeight = 600;

    TScreenFade();
    ~TScreenFade() override;

    static int ClassId();
    char const* GetTypeName() override { return "TScreenFade"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Draw() override;
    using TWindow::Init;

    void SetFade(float fade);
    float GetFade() const { return mFade; }
    void CreateFadeTexture();
    boost::shared_ptr<TTexture> GetFadeTexture() const { return mFadeTexture; }

protected:
    float mFade;
    boost::shared_ptr<TTexture> mFadeTexture;
    TScreenFadeRefresh* mRefresh;
};

TWindow* TTimedFadeDynamicCreate();

class TTimedFade : public TScreenFade {
public:
    // The step of the fade's animation, in milliseconds of the platform timer.
    static unsigned const kStepMs = 20;

    TTimedFade();
    ~TTimedFade() override {}

    static int ClassId();
    char const* GetTypeName() override { return "TTimedFade"; }
    bool IsKindOf(int id) override { return id == ClassId() || TScreenFade::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    bool OnTaskAnimate() override;

    float mLength;
    unsigned mStartTime;
    unsigned mEndTime;
    bool mFirstStep;
};
