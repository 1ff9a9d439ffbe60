// Customer figures with art: a small figure written by the test (a ".anm" with known boxes
// and anchors beside its PNG sheet) loaded on a real GL context under Xvfb, and the geometry
// that the party's mouse handling rests on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "support/manual_timer.h"
#include "people/party_fixture.h"
#include "support/asset_files.h"
#include "support/test_display.h"

namespace qztest {
namespace {

// Every animation the figure plays holds frame 0, except "Eat", which moves to frame 1. The
// state animation of the line calls both functions the figure adds to its script.
std::string const kScript =
    "function Stand() PlayScriptedSound('audio/none.ogg') PlayRegisteredAnim('a', 'b') "
    "frames{1} end\n"
    "function StandUnhappy() frames{1} end\n"
    "function StandRollover() frames{1} end\n"
    "function ReadMenu() frames{1} end\n"
    "function CallWaiter() frames{1} end\n"
    "function Idle() frames{1} end\n"
    "function Leave2() frames{1} end\n"
    "function Ditch1() frames{1} end\n"
    "function Eat() frames{2} end\n"
    "function ReadMenu_Baby() frames{1} end\n"
    "function Idle_Baby() frames{1} end\n"
    "function CallWaiter_Baby() frames{1} end\n"
    "function SitAngry() frames{1} end\n";

TAnmFrame Frame(int x, int w, int h, int regX, int regY) {
    TAnmFrame frame;
    frame.x = x;
    frame.width = w;
    frame.height = h;
    frame.regX = regX;
    frame.regY = regY;
    return frame;
}

class CustomerGeometry : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        // A 40 x 60 figure standing on its registration point, and a wider second frame.
        TAnmFile anm;
        anm.name = "guest";
        anm.imageWidth = 128;
        anm.imageHeight = 64;
        anm.image = "sheet.png";
        anm.frames = {Frame(0, 40, 60, 20, 60), Frame(40, 50, 40, 25, 40)};
        anm.frames[0].anchors = {{"smoke", 5, -70}, {"menu", 10, -30}};
        anm.hasScript = true;
        anm.script = kScript;
        mPlatform.WriteAsset("customers/default/guest/anim.anm", AnmBytes(anm));
        Png("customers/default/guest/sheet.png", 128, 64);
        // The tinted body reads the sheet named after its animation file.
        Png("customers/default/guest/anim.png", 128, 64);

        anm.frames[0].anchors = {{"baby", 8, -20}, {"sit_offset", 3, 4}};
        mPlatform.WriteAsset("customers/default/mama/anim.anm", AnmBytes(anm));
        Png("customers/default/mama/sheet.png", 128, 64);
        Png("customers/default/mama/anim.png", 128, 64);

        Png("ui/bubbles/request_bubble.png", 40, 20);
        // The tinted body's stand-in sheet: the real one is read into memory.
        Png("ramanimation.png", 4, 4);
    }

    void Png(std::string const& name, int w, int h) {
        mPlatform.WriteAsset(name, "");
        ASSERT_TRUE(WritePng(mPlatform.AssetPath(name), w, h,
                             std::vector<TColor32>(size_t(w * h), TColor32(0, 200, 0, 255))));
    }

    static bool Same(TRect const& r, int l, int t, int rr, int b) {
        return r.left == l && r.top == t && r.right == rr && r.bottom == b;
    }

    TTestDisplay mDisplay;
};

TEST_F(CustomerGeometry, TheFirstFrameGivesHalfHeightAnchorsAndBox) {
    testing::internal::CaptureStderr();
    TCustomer figure(kCustomerRed, "customers/default", "guest", 6);
    std::string err = testing::internal::GetCapturedStderr();
    // The scripted functions exist: the line's animation called both without an error.
    EXPECT_EQ(err.find("lua_resume"), std::string::npos) << err;
    ASSERT_TRUE(figure.mAnimations.mBody->GetAnimatedTexture());
    EXPECT_EQ(figure.GetArtFolder(), str("customers/default/guest"));
    EXPECT_EQ(figure.GetHalfHeight(), 30);
    EXPECT_FALSE(figure.CarriesBaby());
    EXPECT_EQ(figure.mSitOffsetX, 0);

    figure.SetStandLocation(TPoint(100, 300));
    EXPECT_EQ(figure.GetPosition().x, 100.0f);
    EXPECT_EQ(figure.GetPosition().y, 270.0f);
    EXPECT_TRUE(Same(figure.BoundingBox(0), 80, 210, 120, 270));
    EXPECT_TRUE(Same(figure.BoundingBox(1), 75, 230, 125, 270));

    struct TCase {
        bool mirrored;
        char const* anchor;
        int x, y;
    } const cases[] = {{false, "smoke", 105, 200},
                       {true, "smoke", 95, 200},
                       {false, "menu", 110, 240},
                       {true, "menu", 90, 240},
                       {true, "legs", 100, 270}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.anchor);
        figure.SetLocation(TPoint(100, 270), c.mirrored, false);
        TPoint at = figure.GetFlippedAnchorPoint(c.anchor);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
    }
    // Positions are truncated toward zero.
    figure.mState.mPosition = TVec2(100.9f, 270.6f);
    EXPECT_TRUE(Same(figure.BoundingBox(0), 80, 210, 120, 270));

    // The body plays the named animation on the game clock and records its start frame.
    EXPECT_EQ(figure.mAnimations.PlayRegularAnim("Eat"), 1);
    EXPECT_EQ(figure.GetCurrentFrame(), 1);
    EXPECT_EQ(figure.GetCurrentAnimation(), str("Eat"));

    TCustomer mama(kCustomerBlue, "customers/default", "mama", 6);
    EXPECT_TRUE(mama.CarriesBaby());
    EXPECT_TRUE(mama.mState.mBabyArt);
    EXPECT_EQ(mama.mSitOffsetX, 3);
    EXPECT_EQ(mama.mSitOffsetY, 4);
}

TEST_F(CustomerGeometry, ClicksHitTheBoxAndTheBubbleOnlyWhenAsked) {
    TCustomer figure(kCustomerRed, "customers/default", "guest", 6);
    figure.SetLocation(TPoint(100, 270), false, false);
    // The bubble (40 x 20) is centred on the smoke anchor (105, 200).
    struct TCase {
        TPoint point;
        bool withBubble;
        bool hit;
    } const cases[] = {
        {TPoint(80, 210), false, true},   {TPoint(119, 269), false, true},
        {TPoint(120, 250), false, false}, {TPoint(100, 270), false, false},
        {TPoint(100, 195), false, false}, {TPoint(100, 195), true, true},
        {TPoint(85, 190), true, true},    {TPoint(125, 200), true, false},
        {TPoint(84, 200), true, true},  // the union is the rectangle around both
        {TPoint(79, 200), true, false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(figure.CheckClick(c.point, c.withBubble), c.hit)
            << c.point.x << "," << c.point.y << " " << c.withBubble;
    }
}

TEST_F(CustomerGeometry, ThePartyPicksTheCustomerCreatedFirst) {
    std::unique_ptr<TParty> party = Make("diner", {kCustomerRed, kCustomerBlue});
    party->SetInLine(TPoint(100, 300), false);
    TCustomer* first = party->mCustomers.back();
    TCustomer* second = party->mCustomers.front();
    // The second created stands first in line: boxes 80..120 and 105..145 overlap.
    EXPECT_EQ(second->GetPosition().x, 100.0f);
    EXPECT_EQ(first->GetPosition().x, 125.0f);
    EXPECT_EQ(first->GetPosition().y, 270.0f);

    EXPECT_FALSE(party->PickupParty(TPoint(150, 250)));
    EXPECT_EQ(party->mState.mHeldCustomer, nullptr);
    ASSERT_TRUE(party->PickupParty(TPoint(110, 250)));
    EXPECT_EQ(party->mState.mHeldCustomer, first);
    ASSERT_TRUE(party->PickupParty(TPoint(90, 250)));
    EXPECT_EQ(party->mState.mHeldCustomer, second);

    // Rollover lights the customer under the mouse and darkens the other.
    EXPECT_TRUE(party->PartyRollover(TPoint(110, 250)));
    EXPECT_TRUE(first->mState.mRollover);
    EXPECT_FALSE(second->mState.mRollover);
    EXPECT_FALSE(party->PartyRollover(TPoint(300, 250)));
    EXPECT_FALSE(first->mState.mRollover);

    EXPECT_TRUE(party->CheckClick(TPoint(140, 260)));
    EXPECT_FALSE(party->CheckClick(TPoint(140, 205)));  // the bubble does not count
    for (eCustomerStates leaving : {kStateLeaving, kStateLeavingAngry}) {
        party->SetState(leaving);
        EXPECT_FALSE(party->CheckClick(TPoint(140, 260)));
    }
    party->SetState(kStatePaying);
    EXPECT_TRUE(party->CheckClick(TPoint(140, 260)));
}

// The figure and party drawn on the window: sprites on the game clock, moved on by hand.
class CustomerDrawing : public CustomerGeometry {
protected:
    void SetUp() override {
        CustomerGeometry::SetUp();
        gSettings->mGameClock.Start();
        // Customer colour 0 drawn as pure blue; the table starts black.
        for (int c = 0; c < 3; ++c) {
            mSavedRed[c] = TCustomerSettings::mCustomerColors[0][c];
            TCustomerSettings::mCustomerColors[0][c] = c == 2 ? 1.0f : 0.0f;
        }
        Solid("customers/scratchanim.png", 128, 192, TColor32(0u));
        Solid("accessories/menu_up.png", 8, 8, kMenu);
        Solid("customers/default/guest/legs_base.png", 6, 6, kLegs);
        Solid("customers/default/guest/legs_tint.png", 6, 6, TColor32(0u));
        Solid("accessories/heart1.png", 10, 10, kFull);
        Solid("accessories/heart2.png", 10, 10, kHalf);
        Solid("accessories/heart3.png", 10, 10, kEmpty);
        // The baby: a yellow 10 x 10 frame on its registration point, its tint layer clear.
        TAnmFile baby;
        baby.name = "baby";
        baby.frames = {Frame(0, 10, 10, 5, 5)};
        baby.hasScript = true;
        baby.script = "function Sad() frames{1} end\nfunction Happy() frames{1} end\n";
        mPlatform.WriteAsset("customers/default/mama/baby.anm", AnmBytes(baby));
        Solid("customers/default/mama/baby_base.png", 16, 16, kBaby);
        Solid("customers/default/mama/baby_tint.png", 16, 16, TColor32(0u));
        // Smokes and coins: a white 12 x 12 square that plays once.
        for (char const* name : {"ui/leavesmoke", "ui/angersmoke", "ui/coinflip"}) {
            TAnmFile smoke;
            smoke.name = name;
            smoke.image = std::string(name).substr(3) + ".png";
            smoke.frames = {Frame(0, 12, 12, 6, 6)};
            smoke.hasScript = true;
            smoke.script =
                "function DoAnim() frames{1} end\nfunction LoopAnim() loop(100, {1}) end\n";
            mPlatform.WriteAsset(std::string(name) + ".anm", AnmBytes(smoke));
            Solid(std::string(name) + ".png", 16, 16, kSmoke);
        }
        TTestPlatform::Rescan();
    }
    void TearDown() override {
        for (int c = 0; c < 3; ++c) {
            TCustomerSettings::mCustomerColors[0][c] = mSavedRed[c];
        }
        CustomerGeometry::TearDown();
    }

    void Solid(std::string const& name, int w, int h, TColor32 colour) {
        mPlatform.WriteAsset(name, "");
        ASSERT_TRUE(WritePng(mPlatform.AssetPath(name), w, h,
                             std::vector<TColor32>(size_t(w * h), colour)));
    }

    // The game clock on by ms, and one idle pass of the animations.
    void Pass(unsigned ms) {
        mTimer.Advance(ms);
        mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextIdle);
    }

    // One frame on black: the draw pass's uploads, then the drawing; the pixels are read
    // before the frame ends.
    template <typename TDraw, typename TCheck>
    void DrawFrame(TDraw draw, TCheck check) {
        mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextDraw);
        TRenderer* renderer = TRenderer::GetInstance();
        ASSERT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        ASSERT_TRUE(renderer->Begin2d());
        draw();
        renderer->End2d();
        check();
        renderer->EndDraw(true);
    }

    static unsigned At(int x, int y) { return unsigned(TTestDisplay::Pixel(x, y)); }

    TColor32 const kBody = TColor32(0, 0, 200, 255);  // the key green 200 in pure blue
    TColor32 const kMenu = TColor32(255, 0, 0, 255);
    TColor32 const kLegs = TColor32(255, 255, 255, 255);
    TColor32 const kBaby = TColor32(255, 255, 0, 255);
    TColor32 const kSmoke = TColor32(250, 250, 250, 255);
    TColor32 const kFull = TColor32(255, 0, 0, 255);
    TColor32 const kHalf = TColor32(0, 255, 0, 255);
    TColor32 const kEmpty = TColor32(0, 0, 255, 255);
    float mSavedRed[3] = {0, 0, 0};
    ManualTimer mTimer{1000};
};

TEST_F(CustomerDrawing, TheMenuLiesBehindTheBodyUnlessTheFigureHasABaby) {
    TCustomer guest(kCustomerRed, "customers/default", "guest", 6);
    TCustomer mama(kCustomerRed, "customers/default", "mama", 6);
    guest.SetLocation(TPoint(100, 270), false, false);
    mama.SetLocation(TPoint(300, 270), false, false);
    guest.StartAnimation(kStateReadingMenu);
    mama.StartAnimation(kStateReadingMenu);
    EXPECT_TRUE(guest.DrawMenu(kStateReadingMenu));
    EXPECT_FALSE(guest.DrawMenu(kStateReadyToOrder));
    EXPECT_TRUE(mama.DrawMenu(kStateReadyToOrder));  // "ReadMenu_Baby" in any state
    DrawFrame(
        [&] {
            guest.Draw(kStateReadingMenu, false, TCustomer::kThoughtNone, false);
            mama.Draw(kStateReadingMenu, false, TCustomer::kThoughtNone, false);
        },
        [&] {
            // The guest's menu anchor (110, 240) shows the body; the mama's menu (no anchor:
            // at her position) covers her body, and her seated baby sits at (308, 250).
            EXPECT_EQ(At(110, 240), unsigned(kBody));
            EXPECT_EQ(At(100, 240), unsigned(kBody));
            EXPECT_EQ(At(300, 268), unsigned(kMenu));
            EXPECT_EQ(At(308, 250), unsigned(kBaby));
        });
    // Standing, she shows no baby; a figure without baby art never does.
    mama.StartAnimation(kStateInLine);
    guest.StartAnimation(kStateInLine);
    EXPECT_FALSE(guest.mBaby);
    DrawFrame([&] { mama.Draw(kStateInLine, false, TCustomer::kThoughtNone, false); },
          [&] {
              EXPECT_EQ(At(308, 250), unsigned(kBody));
              EXPECT_EQ(At(300, 268), unsigned(kBody));
          });
}

TEST_F(CustomerDrawing, LeavingAngryEndsInOneSmokeAndThenNothing) {
    TCustomer guest(kCustomerRed, "customers/default", "guest", 6);
    guest.SetLocation(TPoint(100, 270), false, false);
    guest.StartAnimation(kStateLeavingAngry);
    auto draw = [&] { guest.Draw(kStateLeavingAngry, false, TCustomer::kThoughtNone, true); };
    // While "Ditch1" plays the figure is drawn.
    DrawFrame(draw, [&] { EXPECT_EQ(At(110, 250), unsigned(kBody)); });
    EXPECT_FALSE(guest.mState.mLeaveSmokeStarted);
    Pass(100);
    DrawFrame(draw, [&] {
        EXPECT_EQ(At(100, 270), unsigned(kSmoke));
        EXPECT_EQ(At(110, 250), 0xFF000000u);
    });
    EXPECT_TRUE(guest.mState.mLeaveSmokeStarted);
    Pass(100);
    DrawFrame(draw, [&] {
        EXPECT_EQ(At(100, 270), 0xFF000000u);
        EXPECT_EQ(At(110, 250), 0xFF000000u);
    });
    EXPECT_FALSE(guest.mAnimations.mLeaveSmoke->IsPlaying(0));

    // Leaving happy, nothing is drawn as soon as "Leave2" ends.
    TCustomer other(kCustomerRed, "customers/default", "guest", 6);
    other.SetLocation(TPoint(300, 270), false, false);
    other.StartAnimation(kStateLeaving);
    Pass(100);
    DrawFrame([&] { other.Draw(kStateLeaving, false, TCustomer::kThoughtNone, true); },
          [&] { EXPECT_EQ(At(310, 250), 0xFF000000u); });
    EXPECT_FALSE(other.mState.mLeaveSmokeStarted);
}

TEST_F(CustomerDrawing, AngerLoopsAtOneHeartAndEndsWhileEating) {
    TCustomer guest(kCustomerRed, "customers/default", "guest", 1);
    guest.SetLocation(TPoint(100, 270), false, false);
    guest.StartAnimation(kStateReadyToOrder);
    guest.TriggerAngerSmoke(false, -1);
    EXPECT_EQ(guest.GetCurrentAnimation(), str("SitAngry"));
    // The smoke at the "smoke" anchor (105, 200) while it plays.
    DrawFrame([&] { guest.Draw(kStateReadyToOrder, false, TCustomer::kThoughtNone, false); },
          [&] { EXPECT_EQ(At(105, 200), unsigned(kSmoke)); });
    Pass(100);
    EXPECT_FALSE(guest.mAnimations.mAngerSmoke->IsPlaying(0));
    guest.StartAnimation(kStateReadyToOrder);
    guest.TriggerAngerSmoke(false, -1);
    Pass(100);
    DrawFrame([&] { guest.Draw(kStateReadyToOrder, false, TCustomer::kThoughtNone, false); },
          [] {});
    EXPECT_TRUE(guest.IsAngry());
    EXPECT_TRUE(guest.mAnimations.mAngerSmoke->IsPlaying(0));
    EXPECT_EQ(guest.GetCurrentAnimation(), str("SitAngry"));
    Pass(100);  // a loop goes on
    EXPECT_TRUE(guest.mAnimations.mAngerSmoke->IsPlaying(0));

    // Eating, the anger ends instead.
    guest.StartAnimation(kStateEating);
    guest.TriggerAngerSmoke(false, -1);
    Pass(100);
    DrawFrame([&] { guest.Draw(kStateEating, false, TCustomer::kThoughtNone, false); }, [] {});
    EXPECT_FALSE(guest.IsAngry());
    EXPECT_FALSE(guest.mAnimations.mAngerSmoke->IsPlaying(0));
    EXPECT_EQ(guest.GetCurrentAnimation(), str("Eat"));
}

TEST_F(CustomerDrawing, LegsAreHiddenInRollover) {
    TCustomer guest(kCustomerRed, "customers/default", "guest", 6);
    guest.SetLocation(TPoint(100, 270), false, false);
    // No "legs" anchor: the legs stand at the position, below the body's last row.
    DrawFrame([&] { guest.DrawLegs(); }, [&] { EXPECT_EQ(At(100, 271), unsigned(kLegs)); });
    guest.SetRollover(true);
    EXPECT_EQ(guest.GetCurrentAnimation(), str("StandRollover"));
    DrawFrame([&] { guest.DrawLegs(); }, [&] { EXPECT_EQ(At(100, 271), 0xFF000000u); });
    guest.SetRollover(false);
    // At (0, 0) a figure has no legs at all.
    guest.SetLocation(TPoint(0, 0), false, false);
    DrawFrame([&] { guest.DrawLegs(); }, [&] { EXPECT_EQ(At(1, 1), 0xFF000000u); });
}

TEST_F(CustomerDrawing, HeartSlotsAndTheCoinsOfAPayingParty) {
    std::unique_ptr<TParty> party = Make("diner", {kCustomerRed});
    party->SetHeartLocation(TPoint(200, 100), false);
    party->mState.mHearts = 5;
    // Slot i at x 200 - 10 (4 - i): full for hearts >= 2i + 2, half for 2i + 1, else empty.
    unsigned const row[5] = {unsigned(kFull), unsigned(kFull), unsigned(kHalf), unsigned(kEmpty),
                             unsigned(kEmpty)};
    DrawFrame([&] { party->DrawHearts(); },
          [&] {
              for (int i = 0; i < 5; ++i) {
                  EXPECT_EQ(At(200 - 10 * (4 - i), 100), row[i]) << i;
              }
          });
    party->SetHeartLocation(TPoint(200, 100), true);
    DrawFrame([&] { party->DrawHearts(); },
          [&] {
              for (int i = 0; i < 5; ++i) {
                  EXPECT_EQ(At(200, 100 + 10 * (4 - i)), row[i]) << i;
              }
          });

    party->SetHeartLocation(TPoint(200, 100), false);
    party->SetState(kStatePaying);
    for (int i = 0; i < 5; ++i) {
        party->mHeartFlips[i].Update(0.1f);
    }
    // Slot 0's coin is up (drawn above its slot); slot 1's waits for 0.2 s.
    EXPECT_TRUE(party->mHeartFlips[0].IsPlaying());
    EXPECT_FALSE(party->mHeartFlips[1].IsPlaying());
    for (int i = 0; i < 5; ++i) {
        party->mHeartFlips[i].Update(0.3f);
    }
    DrawFrame([&] { party->DrawHearts(); },
          [&] {
              float y = party->mHeartFlips[0].mState.mY;
              EXPECT_LT(y, 100.0f);
              EXPECT_EQ(At(160, int(y)), unsigned(kSmoke));
              EXPECT_NE(At(160, 100), unsigned(kFull));
              EXPECT_EQ(At(180, 100), unsigned(kHalf));
          });
    for (int step = 0; step < 10; ++step) {
        for (int i = 0; i < 5; ++i) {
            party->mHeartFlips[i].Update(0.2f);
        }
    }
    // Landed, the coins' slots are empty of everything.
    DrawFrame([&] { party->DrawHearts(); },
          [&] {
              EXPECT_EQ(At(160, 100), 0xFF000000u);
              EXPECT_EQ(At(170, 100), 0xFF000000u);
              EXPECT_EQ(At(180, 100), unsigned(kHalf));
              EXPECT_EQ(At(200, 100), unsigned(kEmpty));
          });
}

TEST_F(CustomerDrawing, OnlyTheRequestCustomerShowsTheBubble) {
    Solid("ui/bubbles/request_bubble.png", 20, 20, kSmoke);
    Solid("ui/bubbles/request_mop.png", 6, 6, kMenu);
    TTestPlatform::Rescan();
    std::unique_ptr<TParty> party = Make("diner", {kCustomerRed, kCustomerRed});
    party->SetInLine(TPoint(100, 300), false);
    party->mState.mWantsCleanUp = true;
    party->mState.mRequestCustomer = 1;
    // In draw-list order customer 1 stands at x 125: its smoke anchor is (130, 200).
    DrawFrame([&] { party->Draw(false, false); },
          [&] {
              EXPECT_EQ(At(130, 200), unsigned(kMenu));
              EXPECT_EQ(At(138, 200), unsigned(kSmoke));
              EXPECT_EQ(At(105, 200), 0xFF000000u);
          });
    EXPECT_FALSE(party->DrawMenuDown());
    party->mState.mWantsCleanUp = false;
    party->mState.mState = kStateReadyToOrder;
    EXPECT_TRUE(party->DrawMenuDown());
}

TEST_F(CustomerDrawing, MissingItemsAreSkippedAndOddColoursAreWhite) {
    // The mama has no legs here, the restaurant no dessert icon or cup.
    TCustomer lost(eCustomerColors(9), "customers/default", "mama", 6);
    EXPECT_EQ(unsigned(lost.mAnimations.mBody->GetTint()), 0xFFFFFFFFu);
    EXPECT_FALSE(lost.mAnimations.mLegs);
    EXPECT_FALSE(lost.mAnimations.mCup);
    EXPECT_FALSE(lost.mRequestIcons[TCustomer::kThoughtDessert]);
    lost.SetLocation(TPoint(100, 270), false, false);
    lost.StartAnimation(kStateWantsDessert);
    lost.mAnimations.mCurrentAnimation = "Drink";
    DrawFrame(
        [&] {
            lost.DrawLegs();
            lost.Draw(kStateWantsDessert, false, TCustomer::kThoughtDessert, true);
        },
        [&] { EXPECT_EQ(At(90, 250), 0xFFC8C8C8u); });  // key green 200 in white
}

}  // namespace
}  // namespace qztest
