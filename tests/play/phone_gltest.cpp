// The phone on the tavern's seventh level, with its art, under Xvfb: the waitress picks it up
// and the card of helpers opens beside it; a button queues the call as a game event that acts
// only when it plays; the helpers at work and drawn; the other player's call, its late
// delivery and the staff in snapshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <map>
#include <vector>

#include "online_fixture.h"

#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "people/party.h"
#include "people/pathfinder.h"
#include "people/phone_staff.h"
#include "people/ram_animation.h"
#include "people/yoz.h"
#include "stations/dish_cart.h"
#include "stations/drink_station.h"
#include "stations/eating_station.h"
#include "stations/entertainer.h"
#include "stations/phone_station.h"
#include "stations/table.h"
#include "ui/image.h"

namespace qztest {
namespace {

// Level 7 of the tavern brings in the phone.
int const kPhoneLevel = 6;

class PhoneLevel : public OnlineLevelTest {
protected:
    void BeforeProfile() override { TPlatform::SetConfig("eventlog", "user:events.log"); }
    // The event log of the last game, once its window has gone.
    std::string EventLog() {
        CloseLevel();
        std::ifstream in(mRoot.Join("user") + "/events.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void SetUp() override {
        OnlineLevelTest::SetUp();
        TCustomerAnimationManager::Initialize();
        TCustomerSettings::LoadCustomerColors();
    }
    void TearDown() override {
        CloseLevel();
        TCustomerAnimationManager::Release();
        OnlineLevelTest::TearDown();
    }
    void Single() { OpenSingle("medieval", kPhoneLevel); }
    void Online() {
        gSettings->SetCurrentRestaurantByName("medieval");
        OpenLevel(kOnline, kPhoneLevel);
    }
    TPhoneStation* Phone() { return mWorld->mPhoneStation; }
    // The middle of the phone's picture.
    TPoint PhonePoint() {
        TRect box = Phone()->mPhone->GetAnimatedTexture()->GetAnimationBoundingBox();
        return TPoint(int(Phone()->mLocation.x) + (box.left + box.right) / 2,
                      int(Phone()->mLocation.y) + (box.top + box.bottom) / 2);
    }
    TWindow* Dialog(char const* name) {
        return mManager->GetTopModalWindow()->GetChildWindow(name, -1);
    }
    bool Shown(char const* name) {
        TWindow* dialog = Dialog(name);
        return dialog && (dialog->GetFlags() & TPhoneStation::kVisibleFlag);
    }
    size_t PhoneCalls() {
        size_t n = 0;
        for (TGameEvent const& event : Events().Pending()) {
            n += event.mType == TGameEvent::kStationClick &&
                         event.mStationId == Phone()->GetStationId() &&
                         (event.mDetail & TPhoneStation::kCallDetail)
                     ? 1
                     : 0;
        }
        return n;
    }
    void CallFromScript(int slot) {
        std::string text = "PhoneButton(" + std::to_string(slot) + ")";
        Lua(text.c_str());
    }
    // The other player's click on the phone, then her waitress on it.
    void RemoteToPhone() {
        TGameEvent click = Remote(TGameEvent::kStationClick, Clock() + 128,
                                  Phone()->GetStationId(), 0);
        Events().HandleRemoteEvent(click, mWorld);
        ASSERT_TRUE(PlayUntil([this] { return mWorld->mYoz[1]->mState.mOnPhone; }, 600));
    }
};

TEST_F(PhoneLevel, TheWaitressPicksUpThePhoneAndAButtonCallsTheBusBoyWhenItsEventPlays) {
    Single();
    TPhoneStation* phone = Phone();
    ASSERT_NE(phone, nullptr);
    EXPECT_TRUE(phone->mState.mEnabled) << "the level's layout has a phone";
    EXPECT_FLOAT_EQ(phone->mState.mHelperDuration, 60.0f);
    TYoz* yoz = mWorld->mYoz[0];
    for (char const* name : {"phonebox2", "phonebox3", "phonebox4"}) {
        ASSERT_NE(Dialog(name), nullptr) << name;
        EXPECT_FALSE(Shown(name)) << name;
    }
    std::vector<TColor32> before = Frame();
    Click(PhonePoint());
    ASSERT_TRUE(PlayUntil([&] { return yoz->mState.mOnPhone; }, 600));
    // Every helper is offered, in the fixed order, with its pictures.
    ASSERT_TRUE(Shown("phonebox4"));
    EXPECT_FALSE(Shown("phonebox2"));
    TRect rect;
    Dialog("phonebox4")->GetWindowRect(&rect);
    EXPECT_EQ(rect.left, 400);
    EXPECT_EQ(rect.top, 300);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(phone->GetSlot(slot), slot);
    }
    TImage* picture = TWindow::GetCast<TImage>(
        Dialog("phonebox4")->GetChildWindow("phone4", -1)->GetChildWindow("image0", -1));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->HasTexture());
    std::vector<TColor32> card = Frame("phone_dialog.png");
    EXPECT_NE(card, before);

    // The button queues one call and nothing else happens until it plays.
    CallFromScript(0);
    ASSERT_EQ(PhoneCalls(), 1u);
    TGameEvent const call = Events().Pending().back();
    EXPECT_EQ(call.mDetail, TPhoneStation::kCallDetail + TPhoneStation::kBusBoy);
    EXPECT_EQ(call.mPlayer, 0);
    EXPECT_TRUE(phone->mState.mEnabled);
    EXPECT_FALSE(mWorld->mBusBoy->IsActive());
    ASSERT_TRUE(PlayUntil([&] { return mWorld->mBusBoy->IsActive(); }, 40));
    EXPECT_GE(Clock(), call.mTime);
    EXPECT_EQ(PhoneCalls(), 0u);
    EXPECT_FALSE(phone->mState.mEnabled);
    EXPECT_FALSE(yoz->mState.mOnPhone);
    EXPECT_FALSE(Shown("phonebox4"));
    EXPECT_FALSE(phone->HitTest(0, PhonePoint(), nullptr, nullptr)) << "used up";
    EXPECT_EQ(mWorld->mBusBoy->mState.mPosition.x, 720);
    // A second press, now the phone is gone, calls nobody when it plays.
    CallFromScript(1);
    PlayFor(400);
    EXPECT_FALSE(mWorld->mDrinkServer->IsActive());

    // The bus boy at work: a dirty table and a check, and his loads drawn in his hands.
    ASSERT_GE(mWorld->mEatingStations.size(), 2u);
    TEatingStation* dirty = mWorld->mEatingStations.back();
    if (!dirty->mParty) {
        dirty->mState.mDirty = 1;
    }
    bool carried = false;
    for (int i = 0; i < 900 && !carried; ++i) {
        PlayStep();
        TVec2 hand;
        carried = mWorld->mBusBoy->mState.mItems > 0 && mWorld->mBusBoy->ItemPoint(0, &hand) &&
                  !mWorld->mBusBoy->mPathfinder.GetPoints().empty();
    }
    ASSERT_TRUE(carried) << "he walks with a load in his hand";
    // The memory-held frames are uploaded by the platform's draw pass, which Frame skips.
    for (auto const& sprite : {mWorld->mBusBoy->mUpper, mWorld->mBusBoy->mLower}) {
        boost::static_pointer_cast<TRamAnimation>(sprite)->UploadToVRAM();
    }
    std::vector<TColor32> busBoy = Frame("bus_boy.png");
    TBusBoy* boy = mWorld->mBusBoy;
    boy->mState.mActive = false;
    std::vector<TColor32> without = Frame();
    boy->mState.mActive = true;
    EXPECT_NE(busBoy, without) << "the bus boy is drawn";
    // The level after: the phone is back, the bus boy gone.
    mWorld->InitForLevel(&mGame->mGlobalConfig);
    EXPECT_TRUE(phone->mState.mEnabled);
    EXPECT_FALSE(boy->IsActive());
}

TEST_F(PhoneLevel, WalkingAwayClosesTheCardAndACallWithoutTheWaitressOnThePhoneDoesNothing) {
    Single();
    TYoz* yoz = mWorld->mYoz[0];
    uint16_t const id = Phone()->GetStationId();
    // Not on the phone: a call event changes nothing.
    mWorld->HandleStationClickEvent(0, id, TPhoneStation::kCallDetail + TPhoneStation::kBusBoy);
    EXPECT_FALSE(mWorld->mBusBoy->IsActive());
    EXPECT_TRUE(Phone()->mState.mEnabled);
    Click(PhonePoint());
    ASSERT_TRUE(PlayUntil([&] { return yoz->mState.mOnPhone; }, 600));
    ASSERT_TRUE(Shown("phonebox4"));
    // Off to the drink station: the card closes and the phone stays.
    Click(mWorld->mDrinkStation->GetStandingSpot());
    mWorld->HandleStationClickEvent(0, mWorld->mDrinkStation->GetStationId(), 0);
    ASSERT_TRUE(PlayUntil([&] { return !yoz->mState.mOnPhone; }, 200));
    EXPECT_FALSE(Shown("phonebox4"));
    EXPECT_TRUE(Phone()->mState.mEnabled);
    mWorld->HandleStationClickEvent(0, id, TPhoneStation::kCallDetail + TPhoneStation::kHostess);
    EXPECT_FALSE(mWorld->mHostess->IsActive());
    EXPECT_TRUE(Phone()->mState.mEnabled);
    // A press outside a running level queues nothing.
    mWorld->mGameState = TGame::kStatePlay + 1;
    CallFromScript(0);
    EXPECT_EQ(PhoneCalls(), 0u);
    mWorld->mGameState = TGame::kStatePlay;
}

TEST_F(PhoneLevel, TheComputerPlaysTheLevelToItsEndWithoutThePhone) {
    Single();
    mGame->mAutopilot = true;
    bool called = false;
    while (mWorld->mGameState == TGame::kStatePlay && Clock() < 900000) {
        PlayStep();
        called = called || mWorld->mYoz[0]->mState.mOnPhone || mWorld->mBusBoy->IsActive() ||
                 mWorld->mDrinkServer->IsActive() || mWorld->mHostess->IsActive();
    }
    EXPECT_NE(mWorld->mGameState, TGame::kStatePlay) << "the level ended";
    EXPECT_TRUE(mWorld->mState.mLevelEnded);
    EXPECT_FALSE(called) << "the computer has no use for the phone";
    EXPECT_TRUE(Phone()->mState.mEnabled);
}

TEST_F(PhoneLevel, TheHelpersArrivalPointsAreOpenOnTheWalkingMap) {
    Single();
    for (TVec2 point : {TVec2(600, 200), TVec2(720, 200)}) {
        EXPECT_FALSE(TPathfinder::SpaceOccupied(point)) << point.x;
    }
}

TEST_F(PhoneLevel, TheOtherPlayersCallPlaysAtItsTimeAndNeverOpensTheCardHere) {
    Online();
    RemoteToPhone();
    EXPECT_FALSE(Shown("phonebox4")) << "her card is on her screen";
    EXPECT_FALSE(Shown("phonebox2"));
    // Her checkmarks skip the call.
    unsigned const due = Clock() + 128;
    Events().HandleRemoteEvent(Remote(TGameEvent::kStationClick, due, Phone()->GetStationId(), 0,
                                      TPhoneStation::kCallDetail + TPhoneStation::kBusBoy),
                               mWorld);
    std::vector<int> ids;
    Events().GetPendingStationIDs(ids, 1);
    EXPECT_TRUE(ids.empty());
    ASSERT_TRUE(PlayUntil([&] { return mWorld->mBusBoy->IsActive(); }, 40));
    EXPECT_EQ(Clock(), due + 32) << "played in the step of its time";
    EXPECT_EQ(mWorld->mBusBoy->mState.mCaller, 1);
    EXPECT_FALSE(Phone()->mState.mEnabled);
    EXPECT_FALSE(mWorld->mYoz[1]->mState.mOnPhone);
}

TEST_F(PhoneLevel, ALateCallEndsInTheWorldOfTheOnTimeCall) {
    // lateBy 0: on time.
    std::map<unsigned, TWorldHash> ends;
    std::map<unsigned, TVec2> places;
    std::map<unsigned, int> cleared;
    for (unsigned lateBy : {0u, 224u}) {
        SCOPED_TRACE(lateBy);
        Online();
        ASSERT_TRUE(PlayUntilLine(1));
        // Work for him: two dirty tables.
        ASSERT_GE(mWorld->mTables.size(), 2u);
        mWorld->mTables.front()->mState.mDirty = 1;
        mWorld->mTables.back()->mState.mDirty = 1;
        RemoteToPhone();
        unsigned const stamp = Clock() + 64;
        TGameEvent call = Remote(TGameEvent::kStationClick, stamp, Phone()->GetStationId(), 0,
                                 TPhoneStation::kCallDetail + TPhoneStation::kBusBoy);
        if (lateBy == 0) {
            Events().HandleRemoteEvent(call, mWorld);
        }
        while (Clock() < stamp + lateBy) {
            PlayStep();
        }
        if (lateBy != 0) {
            EXPECT_FALSE(mWorld->mBusBoy->IsActive());
            Events().HandleRemoteEvent(call, mWorld);
        }
        // Later, with the bus boy at work, her click on the drink station: the rollback goes
        // back to a snapshot that holds him.
        unsigned const second = stamp + 2000;
        TGameEvent click = Remote(TGameEvent::kStationClick, second,
                                  mWorld->mDrinkStation->GetStationId(), 0);
        while (Clock() < second + lateBy - 64) {
            PlayStep();
        }
        ASSERT_TRUE(mWorld->mBusBoy->IsActive());
        Events().HandleRemoteEvent(click, mWorld);
        while (Clock() < stamp + 6000) {
            PlayStep();
        }
        EXPECT_FALSE(Events().RollbackFailed());
        EXPECT_TRUE(mWorld->mBusBoy->IsActive());
        ends[lateBy] = Hash();
        places[lateBy] = mWorld->mBusBoy->mState.mPosition;
        int dirty = 0;
        for (TEatingStation* table : mWorld->mEatingStations) {
            dirty += table->mState.mDirty;
        }
        cleared[lateBy] = dirty;
        std::string const callLine = "Station Click - player 1: " +
                                     std::to_string(Phone()->GetStationId()) + " 128";
        std::string const log = EventLog();
        EXPECT_NE(log.find(callLine), std::string::npos) << log;
        EXPECT_EQ(log.find("Begin Replay") != std::string::npos, lateBy != 0);
        // The window's script outlives the phone: a late press does nothing.
        Lua("PhoneButton(0)");
    }
    EXPECT_EQ(ends[0].mWhole, ends[224].mWhole) << Differing(ends[0], ends[224]);
    EXPECT_EQ(places[0].x, places[224].x);
    EXPECT_EQ(places[0].y, places[224].y);
    EXPECT_EQ(cleared[0], cleared[224]);
}

}  // namespace
}  // namespace qztest
