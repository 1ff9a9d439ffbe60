// The level intro card and its picture. TLevelIntro ("LevelIntro") is the card window
// "levelintrowin" of the intro scripts: it fills its texts for the kind of level and, on its
// button "letsplay", slides its panel "introbackground" out, which pops the intro's modal.
// TLevelIntroDoodle ("Doodle") shows the level's small picture: a still image at most
// kMaxDoodleHeight pixels high, or an animation playing its "DoAnim".
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "ui/window.h"

class TAnimatedSprite;
class TCustomerAnimation;
class TMessage;
class TTexture;

TWindow* TLevelIntroDynamicCreate();

class TLevelIntro : public TWindow {
public:
    TLevelIntro() : mClosing(false), mPeerDone(false), mLocalDone(false) {}
    ~TLevelIntro() override {}

    static int ClassId();
    char const* GetTypeName() override { return "TLevelIntro"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Draw() override {}
    bool OnMessage(TMessage* message) override;
    // While the local player waits online: the command again, once a second.
    bool OnTaskAnimate() override;
    using TWindow::Init;

    // mode: 0 career, 1 endless (the profile's game modes).
    void SetupText(int mode, bool tutorial, str introText, int localPlayer, int tableType);
    void SetDoodle(str name);
    void CloseWindow();
    // The partner pressed its "letsplay".
    void ReceivedLetsPlay();
    // How often a waiting card repeats its command.
    static unsigned const kRepeatMs = 1000;
    static char const* const kLetsPlayCommand;  // "@LEVELINTRODONE"

    bool mClosing;
    bool mPeerDone;
    bool mLocalDone;

private:
    void SendLetsPlay();
};

TWindow* TLevelIntroDoodleDynamicCreate();

class TLevelIntroDoodle : public TWindow {
public:
    static int const kMaxDoodleHeight = 125;
    // Where the picture's centre goes: half the window's width, this far down.
    static constexpr float kDoodleY = 380.0f;
    static unsigned const kRepaintMs = 16;

    TLevelIntroDoodle() {}
    ~TLevelIntroDoodle() override;

    static int ClassId();
    char const* GetTypeName() override { return "TLevelIntroDoodle"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Draw() override;
    bool OnTaskAnimate() override;
    using TWindow::Init;

    void SetDoodle(str name);

    boost::shared_ptr<TTexture> mPicture;
    boost::shared_ptr<TAnimatedSprite> mSprite;
    // A customer figure ("customers/" in the name) in one of the customer colours.
    boost::shared_ptr<TCustomerAnimation> mCustomer;
};
