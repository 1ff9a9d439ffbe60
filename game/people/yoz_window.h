// TYozWindow ("YozWindow"): the waitress's paper doll on screens outside play (menus, the
// wardrobe's neighbours), or, for the player's own waiter, the picture the wardrobe saved.
// Each window's doll has a negative player number from a counter shared by the doll windows,
// so her sheets never meet a level's. The listener dresses her again when an outfit is saved
// (message 1006) or the player changes (1002).
#pragma once

#include <memory>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "base/vec.h"
#include "ui/message.h"
#include "ui/window.h"

class TTexture;
class TYoz;
class TYozWindow;

class TYozWindowListener : public TMessageListener {
public:
    static constexpr int kPlayerChanged = 1002;
    static constexpr int kOutfitSaved = 1006;
    explicit TYozWindowListener(TYozWindow* window) : mWindow(window) {}
    // Never takes the message.
    bool OnMessage(TMessage* message) override;

private:
    TYozWindow* mWindow;
};

TWindow* TYozWindowDynamicCreate();

class TYozWindow : public TWindow {
public:
    static char const* const kUnknownPicture;

    TYozWindow();
    ~TYozWindow() override;

    static int ClassId();
    char const* GetTypeName() override { return "TYozWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;

    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnTaskAnimate() override;
    // Dresses the doll again, or reloads the picture.
    virtual void Refresh();
    // Sizes and places the window around the doll or the picture, about the origin.
    void SetWindowPosition();

    // The shared counter: -2, -3, ... down to -1000, then -1 again.
    static int NextPlayerNumber();
    static void ResetPlayerNumbers();

    int GetPlayer() const { return mPlayer; }
    bool InThumbnailMode() const { return mThumbnailMode; }
    boost::shared_ptr<TTexture> GetThumbnail() const { return mThumbnail; }
    TYoz* GetYoz() const { return mYoz.get(); }
    TVec2 GetDollOffset() const { return mDollOffset; }

private:
    void LoadThumbnail();
    void MakeYoz(bool opponent);

    boost::shared_ptr<TTexture> mThumbnail;
    int mOriginX;
    int mOriginY;
    TVec2 mDollOffset;
    std::unique_ptr<TYoz> mYoz;
    TYozWindowListener* mListener;
    bool mUseMyWaiter;
    bool mThumbnailMode;
    int mPlayer;
    float mScale;
    bool mOpponent;
    bool mFlip;
    str mAnim;
    int mFrame;
};
