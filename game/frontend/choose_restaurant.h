// TChooseRestaurant (window type "ChooseRestaurant"): the restaurant map. Every catalogue
// restaurant placed on a map page shows as a picture at its spot, bright when a level is open
// and dark when not; pointing at one shows its rollover and highlight, clicking selects it.
// In the career a selection slides the panels out and back with the restaurant's logo, name,
// level buttons and best score; in the endless game a click goes on to the difficulty dialog.
// Its seven Lua globals reach the newest map.
#pragma once

#include <list>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/color.h"
#include "base/str.h"
#include "base/vec.h"
#include "lua/lua_bind.h"
#include "ui/message.h"
#include "ui/window.h"

class TSound;
class TTexture;
class TChooseRestaurant;

// One restaurant on the map.
class TMapRestaurant {
public:
    boost::shared_ptr<TTexture> mPicture;
    boost::shared_ptr<TTexture> mLogo;
    TVec2 mPictureOffset;
    boost::shared_ptr<TTexture> mHighlight;
    TVec2 mHighlightOffset;
    bool mUnlocked = false;
    str mName;
    // The picture's own pixels, mWidth x mHeight, for the hit test; empty without a picture.
    std::vector<TColor32> mPixels;
    int mWidth = 0;
    int mHeight = 0;
    // Pixels per row of the surface the copy was taken from.
    unsigned mPitch = 0;
    str mPage;

    // The alpha of the picture's pixel (x, y), which must lie inside it.
    unsigned char AlphaAt(int x, int y) const { return mPixels[size_t(y) * size_t(mWidth) + size_t(x)].Alpha(); }
};

// Rebuilds its map when new content arrives (message type 1004).
class TChooseRestaurantContentListener : public TMessageListener {
public:
    static int const kNewContent = 1004;
    explicit TChooseRestaurantContentListener(TChooseRestaurant* map) : mMap(map) {}
    bool OnMessage(TMessage* message) override;

private:
    TChooseRestaurant* mMap;
};

TWindow* TChooseRestaurantDynamicCreate();

class TChooseRestaurant : public TWindow, public TLuaBoundObject {
public:
    // The animation's step, in milliseconds.
    static int const kStepMs = 20;
    // A pixel counts for the hit test above this alpha.
    static unsigned char const kHitAlpha = 50;
    static int const kMaxLevelButtons = 10;

    TChooseRestaurant();
    ~TChooseRestaurant() override;

    static int ClassId();
    char const* GetTypeName() override { return "TChooseRestaurant"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void PostChildrenInit(TWindowStyle& style) override;
    using TWindow::Init;
    void Draw() override;
    bool OnMessage(TMessage* message) override;
    bool OnTaskAnimate() override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnKeyDown(char key, unsigned int modifiers) override;

    // The Lua globals.
    bool SetupGame();
    void FlashRestaurant();
    void ReleaseAssets();
    void SwitchMapPage(str page);
    void SetupCurrentMapPage();
    void SetMapBackground(str imageName);
    void HideBuyButton(str restaurant, str windowName);

    void SetupRestaurants();
    void RefreshContent();
    void SetupForCurrentRestaurant(bool resetChecks);
    void SetBestScoreText(str restaurant, int level);
    void GetActiveButton(str& restaurant, int& level);
    void SlideWindows(bool out, bool buttonsOnly);
    TMapRestaurant* PointToRestaurant(TPoint const& point);

    // The highlight's alpha at a pulse time: 0 at whole seconds, 1 at half seconds.
    static float PulseAlpha(unsigned pulseTime);

    std::list<TMapRestaurant*> const& GetRestaurants() const { return mRestaurants; }
    TMapRestaurant* GetSelected() const { return mSelected; }
    str const& GetPage() const { return mPage; }
    unsigned GetPulseTime() const { return mPulseTime; }
    bool IsSlidePending() const { return mSlidePending; }
    // The restaurant whose highlight pulses now, or null.
    TMapRestaurant* PulsingRestaurant();
    str GetPulsingName() {
        TMapRestaurant* r = PulsingRestaurant();
        return r ? r->mName : str();
    }

private:
    bool IsCareer() const;
    TMapRestaurant* Find(str const& name);

    std::list<TMapRestaurant*> mRestaurants;  // owned, catalogue order
    TPoint mMousePos;
    TMapRestaurant* mPressed;
    unsigned mLastTime;
    unsigned mPulseTime;
    boost::shared_ptr<TSound> mFlashSound;
    boost::shared_ptr<TSound> mBarSound;
    bool mSlidePending;
    TMapRestaurant* mSelected;
    str mPage;
    TChooseRestaurantContentListener* mContentListener;  // adopted by the window manager
    bool mFirstStep;
    str mRollover;
};
