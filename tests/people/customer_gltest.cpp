// Customer figures with art: a small figure written by the test (a ".anm" with known boxes
// and anchors beside its PNG sheet) loaded on a real GL context under Xvfb, and the geometry
// that the party's mouse handling rests on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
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
    "function Eat() frames{2} end\n";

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

        anm.frames[0].anchors = {{"baby", 8, -20}, {"sit_offset", 3, 4}};
        mPlatform.WriteAsset("customers/default/mama/anim.anm", AnmBytes(anm));
        Png("customers/default/mama/sheet.png", 128, 64);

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

}  // namespace
}  // namespace qztest
