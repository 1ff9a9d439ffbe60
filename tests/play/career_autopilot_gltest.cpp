// The computer player plays the demo's whole career, one case per level, through the game
// window's own frame step under Xvfb: the platform timer moved 32 ms a step by hand and
// drawing switched off, so minutes of play take seconds. Case L starts from a player who has
// won the levels before it with offer a taken at every choice point, plays level L from the
// start of play to the level-over card and, below the last level, goes on through "continue"
// and the career choices (offer a again) to the next level's intro with that pick in place.
// The tavern's cases start from a player who has won the first restaurant whole.
// A last case plays several levels one after another in one game window, as a player does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <ostream>

#include "game_window_fixture.h"
#include "graphics/animated_sprite.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/restaurant.h"
#include "levels/restaurant_overlay.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "play/level_over.h"
#include "play/score_manager.h"
#include "stations/bar.h"
#include "stations/drink_station.h"
#include "play/game_event.h"
#include "stations/fireplace_station.h"
#include "stations/flower_station.h"
#include "lua/script.h"
#include "people/yoz_helper.h"
#include "stations/eating_station.h"
#include "stations/entertainer.h"
#include "stations/game_lua_api.h"
#include "stations/joined_table.h"
#include "stations/oven.h"
#include "stations/phone_station.h"
#include "people/phone_staff.h"
#include "play/event_manager.h"
#include "stations/podium.h"
#include "stations/simple_station.h"
#include "stations/table.h"

namespace {

constexpr int kLevels = 10;
constexpr unsigned kPlayStepMs = 32;
// Each case's wall-time limit; play itself stops at this much game time, so a level that
// never ends fails rather than runs on.
constexpr double kWallLimitSeconds = 60.0;
constexpr unsigned kGameTimeLimitMs = 10 * 60 * 1000;
// When a tavern level's picture is taken: its floor busy with parties.
constexpr unsigned kPictureAtMs = 45 * 1000;
// The longest the test's own action may hold the waitress: the walk and the podium's charge.
constexpr unsigned kHoldLimitMs = 20 * 1000;

char const* const kRestaurant = "prehistoric";
char const* const kTavern = "medieval";

// A career case: the restaurant and its level, 1 to 10.
struct TCareerCase {
    char const* mRestaurant;
    int mLevel;
};
void PrintTo(TCareerCase const& c, std::ostream* os) { *os << c.mRestaurant << " " << c.mLevel; }

// What the parties were given, told from how they changed over one step: drinks start the
// drinking reaction, a photo the camera's, a dessert moves state 5 to 6, a snack ends the
// shown request without a heart lost.
struct TServed {
    int mDrinks = 0;
    int mPhotos = 0;
    int mDesserts = 0;
    int mSnacks = 0;
    int mSnacksAsked = 0;
    std::set<int> mBabies;  // the parties that wanted a high chair
};
class TServiceWatch {
public:
    void Before(TGameData* world) {
        mSeen.clear();
        for (TParty* party : world->mParties) {
            mSeen[party->mState.mId] = party->mState;
        }
    }
    void After(TGameData* world) {
        for (TParty* party : world->mParties) {
            auto found = mSeen.find(party->mState.mId);
            if (found == mSeen.end()) {
                continue;
            }
            TParty::TPartyState const& was = found->second;
            TParty::TPartyState const& now = party->mState;
            auto began = [&](int substate) {
                return now.mSubstate == substate &&
                       (was.mSubstate != substate || now.mSubstateTime < was.mSubstateTime);
            };
            mServed.mDrinks += began(1);
            mServed.mPhotos += began(3);
            mServed.mDesserts += was.mState == kStateWantsDessert && now.mState == kStateEatingDessert;
            mServed.mSnacks += was.mSnackShown && !now.mSnackShown && now.mHearts >= was.mHearts;
            mServed.mSnacksAsked += !was.mSnackShown && now.mSnackShown;
            if (party->NumHighChairsWanted() > 0) {
                mServed.mBabies.insert(now.mId);
            }
        }
    }
    TServed mServed;

private:
    std::map<int, TParty::TPartyState> mSeen;
};

// What the tavern's stations did over one step: high chairs placed at the tables, spills
// mopped, the high chair and the mop in the waitress's hands, the podium worked, the most
// notes in flight.
struct TStationsUsed {
    int mHighChairsPlaced = 0;
    int mHighChairsFetched = 0;
    int mSpills = 0;
    int mSpillsMopped = 0;
    int mMopFetched = 0;
    int mPodiumWorked = 0;  // times the computer sent her to work it
    size_t mMostNotes = 0;
    // Steps in which a party the computer seated sat at a bar's stool, and the most sections
    // a bar was cut into.
    int mBarSeatedSteps = 0;
    size_t mMostBarSections = 0;
    // Boosts the podium gave, steps with a party at a shown joined table, and the phone's
    // helpers seen at work (by TPhoneStation::EPhoneCall).
    int mPodiumBoosts = 0;
    int mJoinedSeatedSteps = 0;
    bool mHelperSeen[4] = {};
};
class TStationWatch {
public:
    void Before(TGameData* world) {
        mChairs.clear();
        mSpilled.clear();
        for (TEatingStation* table : world->mEatingStations) {
            mChairs.push_back(table->NumHighChairs());
            mSpilled.push_back(table->mState.mSpilled != 0);
        }
        TYoz* yoz = world->mYoz[0];
        mHadChair = yoz && yoz->CarryingItem(kCarryHighChair, -1);
        mHadMop = yoz && yoz->CarryingItem(kCarryMop, -1);
        mPodiumActive = world->mPodium && world->mPodium->mState.mActive;
        mAtPodium = world->mPodium && world->mPodium->mState.mWorker == TPodium::kWaitress;
    }
    void After(TGameData* world) {
        size_t i = 0;
        for (TEatingStation* table : world->mEatingStations) {
            if (i < mChairs.size()) {
                mUsed.mHighChairsPlaced += std::max(0, table->NumHighChairs() - mChairs[i]);
                bool const spilled = table->mState.mSpilled != 0;
                mUsed.mSpills += spilled && !mSpilled[i];
                mUsed.mSpillsMopped += !spilled && mSpilled[i];
            }
            ++i;
        }
        TYoz* yoz = world->mYoz[0];
        mUsed.mHighChairsFetched += !mHadChair && yoz && yoz->CarryingItem(kCarryHighChair, -1);
        mUsed.mMopFetched += !mHadMop && yoz && yoz->CarryingItem(kCarryMop, -1);
        if (world->mPodium) {
            // The waitress sent to the podium while the test's own action holds her is not the
            // computer's work.
            bool const atPodium = world->mPodium->mState.mWorker == TPodium::kWaitress;
            mUsed.mPodiumWorked += !mTestHolds && atPodium && !mAtPodium;
            mUsed.mPodiumBoosts += !mPodiumActive && world->mPodium->mState.mActive;
        }
        for (TJoinedTable* joined : world->mJoinedTables) {
            mUsed.mJoinedSeatedSteps += !joined->IsHidden() && joined->mParty != nullptr;
        }
        mUsed.mHelperSeen[TPhoneStation::kBusBoy] |=
            world->mBusBoy && world->mBusBoy->mState.mActive;
        mUsed.mHelperSeen[TPhoneStation::kDrinkServer] |=
            world->mDrinkServer && world->mDrinkServer->mState.mActive;
        mUsed.mHelperSeen[TPhoneStation::kHostess] |=
            world->mHostess && world->mHostess->mState.mActive;
        mUsed.mHelperSeen[TPhoneStation::kEntertainer] |=
            world->mEntertainer && world->mEntertainer->mState.mKind == TEntertainer::kLive &&
            world->mEntertainer->mState.mShowTimeLeft > 0;
        if (world->mEntertainer) {
            mUsed.mMostNotes = std::max(mUsed.mMostNotes, world->mEntertainer->mNotes.size());
        }
        bool seated = false;
        for (TBar* bar : world->mBars) {
            mUsed.mMostBarSections = std::max(mUsed.mMostBarSections, bar->mStations.size());
            for (TEatingStation* section : bar->mStations) {
                seated = seated || (section->mParty && section->mParty->mState.mId != mTestParty);
            }
        }
        mUsed.mBarSeatedSteps += seated;
    }
    TStationsUsed mUsed;
    bool mTestHolds = false;
    int mTestParty = -1;  // the party the test seated itself

private:
    bool mPodiumActive = false;
    bool mAtPodium = false;
    std::vector<int> mChairs;
    std::vector<bool> mSpilled;
    bool mHadChair = false;
    bool mHadMop = false;
};

// What the test does itself, as a player's clicks, where the computer has no work: the bell
// rung, the ready flowers taken to an empty clean table, the ready fireplace lit, the podium
// worked while parties wait, the phone picked up and a helper called from its dialog, a
// waiting foursome seated at a free joined table and a waiting party in the middle of the
// bar's stools. One row per tavern level, so that tuning a level is one change beside its
// data; each action is made once, at the first moment after its time when it can be.
enum ETestAction { kBell, kFlowers, kFireplace, kPodium, kPhone, kJoinedSeat, kBarSeat };
struct TTestAction {
    ETestAction what;
    unsigned atMs;
    int helper;  // who the phone calls (TPhoneStation::EPhoneCall)
};
std::vector<TTestAction> TavernActions(int level) {
    int const none = TPhoneStation::kNobody;
    switch (level) {
    case 1:
        return {{kBell, 5000, none}};
    case 4:
        return {{kFlowers, 5000, none}};
    case 6:
        return {{kPodium, 50000, none}};
    case 7:
        return {{kPhone, 50000, TPhoneStation::kHostess}};
    case 8:
        return {{kFireplace, 20000, none}, {kPhone, 30000, TPhoneStation::kDrinkServer}};
    case 9:
        return {{kBarSeat, 10000, none}, {kPhone, 30000, TPhoneStation::kBusBoy}};
    case 10:
        return {{kJoinedSeat, 10000, none}, {kPhone, 30000, TPhoneStation::kEntertainer}};
    default:
        return {};
    }
}

// The offer taken at each choice point: offer a, but the tavern's stereo (offer c) before
// its level 2, so that the music plays on the podium's level.
int OfferAt(char const* restaurant, int point) {
    return std::string(restaurant) == "medieval" && point == 1 ? 2 : 0;
}

class CareerWindow : public qztest::CustomersWindowTest {
protected:
    using Clock = std::chrono::steady_clock;

    double WallSeconds() const {
        return std::chrono::duration<double>(Clock::now() - mStart).count();
    }
    void PlayStep() {
        mTimer.Advance(kPlayStepMs);
        Send(TEvent::kIdle);
    }
    // The same, with what the parties were given counted.
    void PlayStep(TGameData* world, TServiceWatch& watch, TStationWatch& stations) {
        watch.Before(world);
        stations.Before(world);
        PlayStep();
        watch.After(world);
        stations.After(world);
    }
    // The career-choices card on top, slid in; offer a selected and taken.
    void TakeOfferA() { TakeOffer(0); }
    void TakeOffer(int offer) {
        ASSERT_GE(StepUntilTop(TGame::kCareerChoicesScript, 200), 0) << "no career choices";
        TWindow* card = mManager->GetTopModalWindow();
        for (int i = 0; i < 40; ++i) {
            Step();
        }
        mTimer.Advance(100);
        Click(card->GetChildWindow(("offer" + std::to_string(offer)).c_str(), -1));
        Send(TEvent::kIdle);
        mTimer.Advance(100);
        Click(card->GetChildWindow("choose", -1));
        Send(TEvent::kIdle);
    }
    TLevelOver* Card() {
        TWindow* top = mManager->GetTopModalWindow();
        return top ? TWindow::GetCast<TLevelOver>(top->GetChildWindow("leveloverwin", -1))
                   : nullptr;
    }

    Clock::time_point mStart = Clock::now();
};

class CareerAutopilot : public CareerWindow, public testing::WithParamInterface<TCareerCase> {
protected:
    void BeforeProfile() override { TPlatform::SetConfig("eventlog", "user:events.log"); }

    // The event log so far: the game hands its lines to the file at the end of every step.
    std::string EventLog() {
        std::ifstream in(mRoot.Join("user") + "/events.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Where one of the test's own actions stands: not yet possible, made and held (the
    // waitress works the podium or talks on the phone; the computer's play waits, as while a
    // player's hand is on the mouse), or done.
    enum EActionStep { kNotYet, kHeld, kDone };
    // The action's first move, queued as a player's clicks are.
    EActionStep MakeAction(TGame* game, TGameData* world, TTestAction const& action) {
        ETestAction const what = action.what;
        uint32_t const when = world->GetNextEventTime();
        if (what == kJoinedSeat || what == kBarSeat) {
            return SeatParty(game, world, what) ? kDone : kNotYet;
        }
        TYoz* yoz = world->mYoz[0];
        if (!yoz || !yoz->GetDestinations().empty() ||
            game->mEventManager.DoesPlayerHavePendingAction(0) ||
            yoz->NumActiveHands() >= yoz->UsableHands()) {
            return kNotYet;
        }
        auto click = [&](IStation* station) {
            game->QueueEvent(TGameEvent::kStationClick, when, uint16_t(station->GetStationId()),
                             0, 0, 0);
        };
        // The podium and the phone hold her for seconds: they wait for a moment when no
        // party shows a request or wants a high chair, which the computer would answer
        // meanwhile.
        bool quiet = true;
        for (TParty* party : world->mParties) {
            quiet = quiet && !party->mState.mSnackShown && !party->mState.mPhotoShown &&
                    !party->mState.mWantsCleanUp && party->NumHighChairsWanted() == 0;
        }
        switch (what) {
        case kBell:
            click(world->mSimpleStations.front());
            return kDone;
        case kFireplace:
            if (!world->mFireplaceStation || !world->mFireplaceStation->mState.mReady) {
                return kNotYet;
            }
            click(world->mFireplaceStation);
            return kDone;
        case kPodium:
            if (!quiet || !world->mPodium || !world->mPodium->Ready() || world->mLine.empty()) {
                return kNotYet;
            }
            click(world->mPodium);
            return kHeld;
        case kPhone:
            if (!quiet || !world->mPhoneStation || !world->mPhoneStation->mState.mEnabled) {
                return kNotYet;
            }
            mCalled = false;
            click(world->mPhoneStation);
            return kHeld;
        default:
            break;
        }
        if (!world->mFlowerStation || !world->mFlowerStation->mState.mReady) {
            return kNotYet;
        }
        for (TEatingStation* table : world->mEatingStations) {
            if (!table->IsHidden() && !table->mParty && !table->mState.mDirty &&
                !table->mState.mSpilled && !table->HasFlowers()) {
                // The flowers, then the table: she walks to both before the computer acts.
                click(world->mFlowerStation);
                click(table);
                return kDone;
            }
        }
        return kNotYet;
    }
    // A held action's next move: the podium is done once its boost is given, the phone once
    // the helper is called from the dialog's button.
    EActionStep HoldAction(TGameData* world, TTestAction const& action) {
        if (action.what == kPodium) {
            return world->mPodium->mState.mActive ? kDone : kHeld;
        }
        if (!world->mPhoneStation->mState.mEnabled) {
            return kDone;
        }
        TYoz* yoz = world->mYoz[0];
        if (!mCalled && yoz && yoz->mState.mOnPhone) {
            for (int slot = 0; slot < TPhoneStation::kNumSlots; ++slot) {
                if (world->mPhoneStation->GetSlot(slot) == action.helper) {
                    Lua(("PhoneButton(" + std::to_string(slot) + ")").c_str());
                    mCalled = true;
                }
            }
            EXPECT_TRUE(mCalled) << "helper " << action.helper << " not in the phone's dialog";
        }
        return kHeld;
    }
    // A waiting party seated by the test: a foursome at a free joined table of two two-seat
    // tables, which no computer does, or a party of two or three in the middle of a whole
    // bar's stools, so that it cuts the bar into three.
    bool SeatParty(TGame* game, TGameData* world, ETestAction what) {
        TEventManager& events = game->mEventManager;
        for (TParty* party : world->mLine) {
            int const customers = int(party->mCustomers.size());
            bool const fits =
                what == kJoinedSeat ? customers == 4 : customers == 2 || customers == 3;
            if (!fits || party->mState.mPickedUp || party == world->mHeldParty ||
                party->NumHighChairsWanted() > 0 || events.IsPartyBeingSeated(party->mState.mId)) {
                continue;
            }
            TEatingStation* target = nullptr;
            int seat = 0;
            if (what == kJoinedSeat) {
                for (TJoinedTable* joined : world->mJoinedTables) {
                    if (joined->IsHidden() && joined->GetSeatCount() == 4 &&
                        world->IsJoinedTableAvailable(joined) &&
                        !events.IsTableBeingSeated(joined->GetStationId()) &&
                        !events.IsTableBeingSeated(joined->GetFirst()->GetStationId()) &&
                        !events.IsTableBeingSeated(joined->GetSecond()->GetStationId()) &&
                        world->CanPartySitAtTable(party, joined, true, 0, false)) {
                        target = joined;
                        seat = joined->GetFirstSeat();
                        break;
                    }
                }
            } else {
                for (TBar* bar : world->mBars) {
                    TEatingStation* whole = bar->mStations.size() == 1 ? bar->mStations.front()
                                                                       : nullptr;
                    if (whole && !whole->mParty && !whole->mState.mDirty &&
                        !events.IsTableBeingSeated(whole->GetStationId())) {
                        target = whole;
                        seat = whole->GetFirstSeat() + 3;
                        break;
                    }
                }
            }
            if (!target) {
                return false;
            }
            game->QueueEvent(TGameEvent::kSeatParty, world->GetNextEventTime(),
                             uint16_t(target->GetStationId()), uint16_t(party->mState.mId), 0,
                             uint8_t(seat));
            mSeated = party->mState.mId;
            mSeatedAt = target;
            return true;
        }
        return false;
    }
    bool mCalled = false;
    int mSeated = -1;
    TEatingStation* mSeatedAt = nullptr;
    // The log's score actions of player 0 of one kind.
    static int ScoreActions(std::string const& log, int action) {
        std::string const line = "Score Action - player 0: " + std::to_string(action) + " ";
        int n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++n;
        }
        return n;
    }
};

// A debug line of the asset layer that names a file it could not find or open.
bool NamesAMissingFile(std::string const& line) {
    for (char const* words : {"not found", "cannot be opened", "cannot open", "cannot read"}) {
        if (line.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool HasOverlay(TGameData* world, char const* name, int layer) {
    for (TRestaurantOverlay* overlay : world->mRestaurant->mUpgradeOverlays) {
        if (overlay->GetName() == str(name) && overlay->GetLayer() == layer) {
            return true;
        }
    }
    return false;
}

std::string TextureName(boost::shared_ptr<TTexture> const& texture) {
    return texture && texture->GetName().c_str() ? texture->GetName().c_str() : "";
}

// What offer a of choice point `level` of the first restaurant ("upgrades/choices.xml") does
// to the world of that level once its intro is up.
void ExpectPrehistoricPickApplied(int level, TGameData* world) {
    SCOPED_TRACE("the pick before level " + std::to_string(level));
    ASSERT_TRUE(world->mRestaurant && world->mOven && world->mYoz[0]);
    float const speed = world->mYoz[0]->mState.mSpeedMultiplier;
    int const chairs = world->mRestaurant->GetChairUpgrade();
    switch (level) {
    case 2:
        EXPECT_TRUE(HasOverlay(world, "decor_tusks", 1));
        break;
    case 3:
        EXPECT_FLOAT_EQ(speed, 1.15f);
        break;
    case 4:
        EXPECT_NE(TextureName(world->mOven->GetFoodTexture(0)).find("food/entre/rootstew/"),
                  std::string::npos)
            << TextureName(world->mOven->GetFoodTexture(0));
        break;
    case 5:
        ASSERT_TRUE(world->mRestaurant->mCounter);
        EXPECT_NE(TextureName(world->mRestaurant->mCounter->GetTexture()).find("counter-slate"),
                  std::string::npos);
        break;
    case 6:
        EXPECT_FLOAT_EQ(speed, 1.3f);
        break;
    case 7:
        EXPECT_EQ(chairs, 1);
        break;
    case 8:
        EXPECT_TRUE(HasOverlay(world, "decor_rug", 0));
        EXPECT_TRUE(HasOverlay(world, "decor_tusks", 1));
        break;
    case 9:
        EXPECT_FLOAT_EQ(speed, 1.45f);
        break;
    case 10:
        EXPECT_EQ(chairs, 3);
        break;
    default:
        ADD_FAILURE() << "no pick before level " << level;
    }
    // Picks of earlier points stay: the shoes never get slower, the chairs of every table
    // follow the scene's.
    EXPECT_FLOAT_EQ(speed, level >= 9 ? 1.45f : level >= 6 ? 1.3f : level >= 3 ? 1.15f : 1.0f);
    for (TEatingStation* table : world->mEatingStations) {
        EXPECT_EQ(table->GetUpgradeLevel(), chairs);
    }
}

// The same for the tavern's choice points.
void ExpectTavernPickApplied(int level, TGameData* world) {
    SCOPED_TRACE("the tavern's pick before level " + std::to_string(level));
    ASSERT_TRUE(world->mRestaurant);
    ASSERT_TRUE(world->mDrinkStation);
    TDrinkStation::TDrinkStationState const& drinks = world->mDrinkStation->mState;
    switch (level) {
    case 2:
        // The stereo, playing from the start.
        ASSERT_TRUE(world->mEntertainer);
        EXPECT_TRUE(world->mEntertainer->mState.mOn);
        EXPECT_TRUE(drinks.mEnabled);
        break;
    case 3:
        EXPECT_TRUE(HasOverlay(world, "decor_banner", 1));
        ASSERT_TRUE(world->mEntertainer);
        EXPECT_TRUE(world->mEntertainer->mState.mOn);
        break;
    case 4:
        // The "drinks" upgrade's first level over the layout's own drink station.
        EXPECT_TRUE(drinks.mEnabled);
        EXPECT_FALSE(drinks.mReady);
        EXPECT_FLOAT_EQ(drinks.mRefreshTime, 10.0f);
        EXPECT_EQ(drinks.mMoodPoints, 1);
        break;
    case 5:
        ASSERT_TRUE(world->mRestaurant->mCounter);
        EXPECT_NE(TextureName(world->mRestaurant->mCounter->GetTexture()).find("counter-brick"),
                  std::string::npos)
            << TextureName(world->mRestaurant->mCounter->GetTexture());
        break;
    case 6:
        // Picked a second time: its second level.
        EXPECT_FLOAT_EQ(drinks.mRefreshTime, 8.0f);
        EXPECT_EQ(drinks.mMoodPoints, 2);
        break;
    case 7:
        // The chairs of "item 2", the first upgrade.
        EXPECT_EQ(world->mRestaurant->GetChairUpgrade(), 1);
        break;
    case 8:
        // The tapestry on the floor's layer; the banner picked before level 3 stays.
        EXPECT_TRUE(HasOverlay(world, "decor_tapestry", 0));
        EXPECT_TRUE(HasOverlay(world, "decor_banner", 1));
        break;
    case 9:
        // The drinks a third time: their last level.
        EXPECT_FLOAT_EQ(drinks.mRefreshTime, 6.0f);
        EXPECT_EQ(drinks.mMoodPoints, 2);
        break;
    case 10:
        // The chairs of "item 4".
        EXPECT_EQ(world->mRestaurant->GetChairUpgrade(), 3);
        for (TEatingStation* table : world->mEatingStations) {
            EXPECT_EQ(table->GetUpgradeLevel(), 3);
        }
        break;
    default:
        ADD_FAILURE() << "no tavern pick checked before level " << level;
    }
}

void ExpectPickApplied(char const* restaurant, int level, TGameData* world) {
    if (std::string(restaurant) == kRestaurant) {
        ExpectPrehistoricPickApplied(level, world);
    } else {
        ExpectTavernPickApplied(level, world);
    }
}

TEST_P(CareerAutopilot, PlaysItsLevelToTheGoalAndGoesOnToTheNext) {
    char const* const restaurant = GetParam().mRestaurant;
    int const level = GetParam().mLevel;  // 1 to 10; the profile counts from 0
    int const index = level - 1;
    bool const first = std::string(restaurant) == kRestaurant;
    unsigned const seed = (first ? 5100u : 5400u) + unsigned(level);
    mData->mRandom.Seed(seed);
    gSettings->mRandom.Seed(seed);
    // The game's sounds play on the dummy driver; nothing is drawn.
    ASSERT_TRUE(mPlatform->InitSound());
    mManager->SetDrawSuspended(true);
    gSettings->CreateNewUser("Ann");
    if (!first) {
        // The first restaurant won whole, with offer a at every point.
        for (int n = 0; n < kLevels; ++n) {
            ASSERT_TRUE(gSettings->RecordLevelScore(kRestaurant, n, 1000 + n, false));
            if (n > 0) {
                gSettings->SetCareerChoice(n, 0);
            }
        }
        gSettings->SetLastCareerLevel(kRestaurant, kLevels - 1);
        gSettings->SetCurrentRestaurantByName(restaurant);
    }
    for (int n = 0; n < index; ++n) {
        ASSERT_TRUE(gSettings->RecordLevelScore(restaurant, n, 1000 + n, false));
        if (n > 0) {
            gSettings->SetCareerChoice(n, OfferAt(restaurant, n));
        }
    }
    if (index > 0) {
        gSettings->SetLastCareerLevel(restaurant, index - 1);
    }
    gSettings->SetCurrentLevel(index);

    // What the game writes on standard error from the level's set-up to its end.
    testing::internal::CaptureStderr();
    bool capturing = true;
    struct TStderrRelease {
        bool& on;
        ~TStderrRelease() {
            if (on) {
                testing::internal::GetCapturedStderr();
            }
        }
    } release{capturing};
    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    if (level > 1) {
        TakeOffer(OfferAt(restaurant, index));
        ASSERT_GE(StepUntilTop(TGame::kIntroScript, 200), 0) << "no intro of level " << level;
        EXPECT_EQ(gSettings->GetCareerChoice(index), OfferAt(restaurant, index));
    }
    PlayThroughIntro(game);
    ASSERT_FALSE(HasFatalFailure());
    if (level == 1 && first) {
        // The computer seats nobody under the human tutorial.
        ASSERT_TRUE(world->mTutorial.IsActive());
        game->DoSkipTutorial();
    }
    EXPECT_FALSE(world->mTutorial.IsActive());
    TLevelManager* levels = world->mLevelManager;
    TScoreManager* scores = world->mScoreManager;
    ASSERT_TRUE(levels && scores);
    int const goal = levels->GetCurrentGoal();
    TSimpleStation* bell = nullptr;
    if (!first) {
        // The grandmother works beside the waitress; the bell is the one scripted station,
        // last of the stations.
        ASSERT_TRUE(world->mYoz[0]);
        EXPECT_NE(world->mYoz[0]->GetHelper(), nullptr) << "no grandmother";
        ASSERT_EQ(world->mSimpleStations.size(), 1u);
        bell = world->mSimpleStations.front();
        EXPECT_EQ(world->mStations.back(), bell);
        if (levels->mHasPodium) {
            ASSERT_TRUE(world->mPodium && world->mEntertainer);
            EXPECT_TRUE(world->mPodium->mState.mEnabled);
            EXPECT_TRUE(world->mEntertainer->mState.mOn) << "the stereo picked before level 2";
        }
    }

    // From the start of play to the level-over card, the computer alone.
    game->mAutopilot = true;
    Clock::time_point const playStart = Clock::now();
    TServiceWatch watch;
    TStationWatch stations;
    bool pictured = false;
    std::vector<TTestAction> actions = first ? std::vector<TTestAction>() : TavernActions(level);
    std::vector<TTestAction> const made = actions;
    bool holding = false;
    unsigned heldSince = 0;
    while (world->mGameState == TGame::kStatePlay &&
           gSettings->mGameClock.GetTime() < kGameTimeLimitMs &&
           WallSeconds() < kWallLimitSeconds) {
        stations.mTestHolds = holding;
        stations.mTestParty = mSeated;
        PlayStep(world, watch, stations);
        unsigned const now = gSettings->mGameClock.GetTime();
        if (!actions.empty() && now >= actions.front().atMs) {
            EActionStep const step = holding ? HoldAction(world, actions.front())
                                             : MakeAction(game, world, actions.front());
            if (step == kHeld && !holding) {
                holding = true;
                heldSince = now;
                game->mAutopilot = false;
            }
            bool const late = holding && now - heldSince > kHoldLimitMs;
            EXPECT_FALSE(late) << "the test's action " << actions.front().what << " held "
                               << now - heldSince << " ms";
            if (step == kDone || late) {
                holding = false;
                game->mAutopilot = true;
                actions.erase(actions.begin());
            }
        }
        if (!first && !pictured && gSettings->mGameClock.GetTime() >= kPictureAtMs) {
            // One frame of the level in play, drawn on purpose: nothing else is drawn.
            char name[40];
            std::snprintf(name, sizeof name, "medieval_level_%02d.png", level);
            Picture(name);
            pictured = true;
        }
    }
    double const playWall = std::chrono::duration<double>(Clock::now() - playStart).count();
    unsigned const gameMs = gSettings->mGameClock.GetTime();
    int const levelScore = scores->mState.mScore[0] - scores->mState.mLevelStartScore[0];
    int const served = scores->mState.mTablesServed[0];
    int const lost = scores->mState.mPenaltyCount[0];
    int const created = levels->mState.mPartiesCreated;

    ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen)
        << "level " << level << " did not end: " << gameMs << " ms of play, " << WallSeconds()
        << " s of wall time";
    EXPECT_TRUE(world->mState.mLevelEnded);
    ASSERT_NE(Card(), nullptr);
    EXPECT_TRUE(game->ReachedLevelGoal()) << levelScore << " of " << goal;
    EXPECT_GE(levelScore, goal);
    EXPECT_TRUE(Card()->mWon);
    EXPECT_EQ(gSettings->GetLevelScore(restaurant, index), levelScore);
    EXPECT_EQ(gSettings->GetNumBeatLevels(restaurant), level);
    EXPECT_EQ(created, levels->NumPartiesInLevel());
    EXPECT_EQ(created, served + lost);
    EXPECT_TRUE(world->mLine.empty());
    EXPECT_TRUE(world->mParties.empty());
    for (TEatingStation* table : world->mEatingStations) {
        EXPECT_EQ(table->mParty, nullptr);
        EXPECT_EQ(table->mTryOutParty, nullptr);
    }
    std::printf("%s level %d: %.1f s of game time, %.1f s of wall time in play, score %d of goal "
                "%d, %d served, %d walked out\n",
                restaurant, level, gameMs / 1000.0, playWall, levelScore, goal, served, lost);
    TServed const& given = watch.mServed;
    std::printf("%s level %d: %d drinks, %d desserts, %d snacks of %d asked, %d photos served; "
                "%zu parties wanted high chairs\n",
                restaurant, level, given.mDrinks, given.mDesserts, given.mSnacks,
                given.mSnacksAsked, given.mPhotos, given.mBabies.size());
    // The computer serves what the level's optional stations hold, and the tourists' photos.
    EXPECT_EQ(given.mDrinks > 0, levels->mHasDrinkStation);
    EXPECT_EQ(given.mDesserts > 0, levels->mHasDessertStation);
    EXPECT_EQ(given.mSnacks > 0, levels->mHasSnackStation);
    auto comes = [&](char const* type) {
        for (int i = 0; i < levels->NumPartiesInLevel(); ++i) {
            if (levels->GetGroupType(i) == str(type)) {
                return true;
            }
        }
        return false;
    };
    bool const tourists = comes("tourist");
    bool const stars = comes("celebrity") || comes("primadonna");
    bool const flirts = comes("teen_male_flirt") && comes("teen_female_flirt");
    // Photos only where tourists come. The computer answers a request once it has shown for
    // its reaction time, but a tourist asks only while no snack is pending and the request is
    // short, so a busy waitress may miss it: only the tavern's third level, whose first party
    // is a tourist couple, must show one served.
    if (!tourists) {
        EXPECT_EQ(given.mPhotos, 0);
    } else if (std::string(restaurant) == "medieval" && level == 3) {
        EXPECT_GT(given.mPhotos, 0);
    }
    // The score actions of the level's optional stations in the event log, and of the
    // tourists' photos and the celebrities' stars where the level is tuned for one. Stars and
    // flirts score only when they fly at once as a party sits down beside their target, so
    // they come only where celebrities or both kinds of flirt do.
    std::string const log = EventLog();
    struct TLoggedAction {
        char const* what;
        int action;
        bool expected;
    } const logged[] = {
        {"drinks", TScoreManager::kActionDrinks, levels->mHasDrinkStation},
        {"desserts", TScoreManager::kActionDessert, levels->mHasDessertStation},
        {"snacks", TScoreManager::kActionSnack, levels->mHasSnackStation},
        {"mopping", TScoreManager::kActionMop, levels->mHasMopStation},
        {"photos", TScoreManager::kActionCamera, !first && level == 3},
        {"star-struck", TScoreManager::kActionStarstruck, !first && (level == 6 || level == 9)},
        {"flirts", TScoreManager::kActionFlirt, false},
    };
    for (TLoggedAction const& a : logged) {
        int const n = ScoreActions(log, a.action);
        std::printf("%s level %d: %d score actions %d (%s) in the log\n", restaurant, level, n,
                    a.action, a.what);
        if (a.expected) {
            EXPECT_GT(n, 0) << "no score action " << a.action << " (" << a.what << ") logged";
        } else if (a.action == TScoreManager::kActionStarstruck) {
            EXPECT_TRUE(stars || n == 0) << "stars without a celebrity";
        } else if (a.action == TScoreManager::kActionFlirt) {
            EXPECT_TRUE(flirts || n == 0) << "flirts without both kinds of flirt";
        } else if (a.action != TScoreManager::kActionCamera) {
            EXPECT_EQ(n, 0) << a.what << " logged in a level without their station";
        }
    }
    EXPECT_TRUE(actions.empty()) << actions.size() << " of the test's own actions never made";
    TStationsUsed const& used = stations.mUsed;
    bool rung = false;
    bool joinedSeat = false;
    for (TTestAction const& a : made) {
        switch (a.what) {
        case kFlowers:
        case kFireplace: {
            int const action =
                a.what == kFlowers ? TScoreManager::kActionFlowers : TScoreManager::kActionWarmth;
            EXPECT_GT(ScoreActions(log, action), 0) << "no score action " << action << " logged";
            break;
        }
        case kPodium:
            EXPECT_GT(used.mPodiumBoosts, 0) << "the podium gave no boost";
            break;
        case kPhone: {
            // The dialog's button is a station click of the phone with the helper's detail.
            std::string const call = "Station Click - player 0: " +
                                     std::to_string(world->mPhoneStation->GetStationId()) + " " +
                                     std::to_string(TPhoneStation::kCallDetail + a.helper) + "\n";
            EXPECT_NE(log.find(call), std::string::npos) << "no call of helper " << a.helper;
            EXPECT_TRUE(used.mHelperSeen[a.helper]) << "helper " << a.helper << " never came";
            EXPECT_FALSE(world->mPhoneStation->mState.mEnabled) << "the phone was not used up";
            break;
        }
        case kJoinedSeat:
            joinedSeat = true;
            EXPECT_GT(used.mJoinedSeatedSteps, 0) << "no party sat at a joined table";
            break;
        case kBarSeat:
            EXPECT_GE(used.mMostBarSections, 3u) << "the seat in the middle did not cut the bar";
            break;
        case kBell:
            rung = true;
            break;
        }
        if (a.what == kJoinedSeat || a.what == kBarSeat) {
            // The seat event the test queued played: the party came to the table it named.
            std::string const seat = "Seat Party - player 0: " + std::to_string(mSeated) + " ";
            EXPECT_NE(log.find(seat), std::string::npos) << "party " << mSeated << " not seated";
        }
    }
    // The joined tables are shown only while a party needs one.
    for (TJoinedTable* joined : world->mJoinedTables) {
        EXPECT_TRUE(joined->IsHidden()) << "a joined table still shown at the end";
    }
    if (!joinedSeat) {
        EXPECT_EQ(used.mJoinedSeatedSteps, 0) << "a party sat at a joined table unasked";
    }
    capturing = false;
    std::string const err = testing::internal::GetCapturedStderr();
    std::stringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(NamesAMissingFile(line)) << line;
    }
    std::printf("%s level %d: %d high chairs fetched, %d placed; %d spills, %d mopped, the mop "
                "fetched %d times; %zu notes at most in flight\n",
                restaurant, level, used.mHighChairsFetched, used.mHighChairsPlaced, used.mSpills,
                used.mSpillsMopped, used.mMopFetched, used.mMostNotes);
    if (!world->mBars.empty()) {
        std::printf("%s level %d: a party at the bar in %d steps, %zu sections at most\n",
                    restaurant, level, used.mBarSeatedSteps, used.mMostBarSections);
    }
    std::printf("%s level %d: %d podium boosts, a party at a joined table in %d steps\n",
                restaurant, level, used.mPodiumBoosts, used.mJoinedSeatedSteps);
    if (!first) {
        // Babies get their high chairs, shakes' spills are mopped, the podium is left alone
        // while the stereo sends its notes, and the bell rings only where the test rings it.
        EXPECT_EQ(used.mHighChairsFetched > 0, levels->mHasHighChairStation);
        EXPECT_EQ(used.mHighChairsPlaced > 0, levels->mHasHighChairStation);
        EXPECT_EQ(used.mSpillsMopped > 0, levels->mHasMopStation);
        EXPECT_EQ(used.mMopFetched > 0, levels->mHasMopStation);
        EXPECT_EQ(used.mPodiumWorked, 0) << "the computer worked the podium";
        if (levels->mHasPodium) {
            EXPECT_GE(used.mMostNotes, world->mEatingStations.size()) << "no notes flew";
        }
        // Once the room is empty every bar is one section again. On both levels with a bar
        // the computer seats parties at the stools too, which cuts the bar into sections.
        for (TBar* bar : world->mBars) {
            EXPECT_EQ(bar->mStations.size(), 1u) << "bar " << bar->GetBarNumber();
        }
        if (!world->mBars.empty()) {
            EXPECT_GT(used.mBarSeatedSteps, 0) << "the computer seated no party at the bar";
            EXPECT_GE(used.mMostBarSections, 2u) << "the bar was never split";
        }
        ASSERT_EQ(world->mSimpleStations.size(), 1u);
        EXPECT_EQ(world->mSimpleStations.front(), bell);
        EXPECT_EQ(world->mStations.back(), bell);
        lua_State* G = TGameLuaAPI::GetInstance()->GetScript()->GetState();
        lua_getglobal(G, "stations");
        lua_rawgeti(G, -1, bell->GetStationId());
        ASSERT_TRUE(lua_istable(G, -1));
        lua_getfield(G, -1, "rang");
        EXPECT_EQ(!lua_isnil(G, -1), rung)
            << (rung ? "the bell never rang" : "the computer rang the bell");
        lua_pop(G, 3);
    }

    if (level < kLevels) {
        for (int i = 0; i < 400 && Card()->mStage < TLevelOver::kFinished; ++i) {
            Step();
        }
        ASSERT_EQ(Card()->mStage, TLevelOver::kFinished);
        TWindow* next = Card()->GetChildWindow("continue", -1);
        ASSERT_TRUE(Shown(next));
        mTimer.Advance(100);
        Click(next);
        Send(TEvent::kIdle);
        TakeOffer(OfferAt(restaurant, level));
        ASSERT_GE(StepUntilTop(TGame::kIntroScript, 200), 0) << "no intro of level " << level + 1;
        EXPECT_EQ(gSettings->GetCurrentLevel(), level);
        EXPECT_EQ(gSettings->GetCareerChoice(level), OfferAt(restaurant, level));
        ExpectPickApplied(restaurant, level + 1, world);
    }
    double const wall = WallSeconds();
    std::printf("level %d: %.1f s of wall time for the case\n", level, wall);
    EXPECT_LT(wall, kWallLimitSeconds);
}

std::vector<TCareerCase> CareerCases(char const* restaurant, int levels) {
    std::vector<TCareerCase> cases;
    for (int level = 1; level <= levels; ++level) {
        cases.push_back({restaurant, level});
    }
    return cases;
}
std::string CaseName(testing::TestParamInfo<TCareerCase> const& info) {
    return "Level" + std::to_string(info.param.mLevel);
}

INSTANTIATE_TEST_SUITE_P(Demo, CareerAutopilot,
                         testing::ValuesIn(CareerCases(kRestaurant, kLevels)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Tavern, CareerAutopilot,
                         testing::ValuesIn(CareerCases(kTavern, kLevels)), CaseName);


// What the world holds at the start of play, as the snapshots see it, step by step.
struct TStartHash {
    uint64_t mSteps[TGameData::kNumSaveSteps] = {};
};
TStartHash StartHash(TGameData* world) {
    TStartHash hash;
    world->GetStateHash(hash.mSteps);
    return hash;
}
// Every step alike but the walking grid's layout count, which the program counts from its
// start (a window opened later counts on from the windows before it).
void ExpectSameStart(TStartHash const& a, TStartHash const& b) {
    for (int step = 0; step < TGameData::kNumSaveSteps; ++step) {
        if (std::string(TGameData::kSaveStepNames[step]) != "obstacles") {
            EXPECT_EQ(a.mSteps[step], b.mSteps[step])
                << "the worlds differ in " << TGameData::kSaveStepNames[step];
        }
    }
}

class CareerOneWindow : public CareerWindow {
protected:
    // Play from its start to the level-over card, by the computer or by nobody.
    void PlayToCard(TGame* game, bool autopilot) {
        TGameData* world = game->GetGameData();
        unsigned const start = gSettings->mGameClock.GetTime();
        game->mAutopilot = autopilot;
        while (world->mGameState == TGame::kStatePlay &&
               gSettings->mGameClock.GetTime() - start < kGameTimeLimitMs &&
               WallSeconds() < kWallLimitSeconds * 4) {
            PlayStep();
        }
        game->mAutopilot = false;
        ASSERT_EQ(world->mGameState, TGame::kStateLevelOverOpen)
            << "the level did not end: " << gSettings->mGameClock.GetTime() - start
            << " ms of play";
        EXPECT_TRUE(world->mState.mLevelEnded);
        ASSERT_NE(Card(), nullptr);
        for (int i = 0; i < 400 && Card()->mStage < TLevelOver::kFinished; ++i) {
            Step();
        }
        ASSERT_EQ(Card()->mStage, TLevelOver::kFinished);
    }
    // A button of the finished card, then the career choices when they come (offer a) and the
    // intro, and play started; the gameplay generator seeded as the click is made.
    void LeaveCardBy(char const* button, TGame* game, unsigned seed) {
        TWindow* target = Card()->GetChildWindow(button, -1);
        ASSERT_TRUE(Shown(target)) << button;
        gSettings->mRandom.Seed(seed);
        mData->mRandom.Seed(seed);
        mTimer.Advance(100);
        Click(target);
        Send(TEvent::kIdle);
        bool chosen = false;
        for (int i = 0; i < 300 && TopName() != TGame::kIntroScript; ++i) {
            if (!chosen && TopName() == TGame::kCareerChoicesScript) {
                TakeOfferA();
                ASSERT_FALSE(HasFatalFailure());
                chosen = true;
                continue;
            }
            Step();
        }
        ASSERT_EQ(TopName(), TGame::kIntroScript) << "no intro after " << button;
        PlayThroughIntro(game);
    }
};

// Levels 1, 2 and 3 one after another in one game window, each to its level-over card; then
// level 4 lost and played again after "Try Again". A level set up after another starts as the
// same level does in a fresh window: nothing of the level before carries over.
TEST_F(CareerOneWindow, PlaysLevelAfterLevelAndALostLevelAgain) {
    ASSERT_TRUE(mPlatform->InitSound());
    mManager->SetDrawSuspended(true);
    mData->mRandom.Seed(5200);
    gSettings->mRandom.Seed(5200);
    gSettings->CreateNewUser("Ann");
    gSettings->SetCurrentLevel(0);

    TGame* game = OpenGame();
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    PlayThroughIntro(game);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(world->mTutorial.IsActive());
    game->DoSkipTutorial();

    TStartHash starts[4];
    bool world1Flags[TGameData::kNumOptionalStations] = {};
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_EQ(gSettings->GetCurrentLevel(), level - 1);
        PlayToCard(game, true);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(Card()->mWon);
        EXPECT_EQ(gSettings->GetNumBeatLevels(kRestaurant), level);
        if (level < 3) {
            LeaveCardBy("continue", game, 5300u + unsigned(level));
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(world, game->GetGameData());
            starts[level + 1] = StartHash(world);
            if (level == 1) {
                std::copy(std::begin(world->mState.mPrevStationFlags),
                          std::end(world->mState.mPrevStationFlags), std::begin(world1Flags));
            }
        }
    }
    int const levelOneScore = gSettings->GetLevelScore(kRestaurant, 0);

    // Level 4, left to itself, is lost; "Try Again" starts it as it started the first time.
    LeaveCardBy("continue", game, 5303u);
    ASSERT_FALSE(HasFatalFailure());
    TStartHash const firstTry = StartHash(world);
    PlayToCard(game, false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(Card()->mWon);
    EXPECT_FALSE(Shown(Card()->GetChildWindow("continue", -1)));
    LeaveCardBy("tryagain", game, 5303u);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(gSettings->GetCurrentLevel(), 3);
    {
        SCOPED_TRACE("level 4 again");
        ExpectSameStart(firstTry, StartHash(world));
    }
    PlayToCard(game, true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Card()->mWon);
    EXPECT_EQ(gSettings->GetNumBeatLevels(kRestaurant), 4);

    // Level 2 in a fresh window, for a player who won level 1 with the same score. The game
    // closes its modal as it does at the end of a restaurant.
    Lua("PopModal('scripts/game.lua')");
    for (int i = 0; i < 5; ++i) {
        Step();
    }
    ASSERT_EQ(TopName(), mScreen->GetName().c_str());
    gSettings->CreateNewUser("Bob");
    ASSERT_TRUE(gSettings->RecordLevelScore(kRestaurant, 0, levelOneScore, false));
    gSettings->SetLastCareerLevel(kRestaurant, 0);
    gSettings->SetCurrentLevel(1);
    gSettings->mRandom.Seed(5301u);
    mData->mRandom.Seed(5301u);
    TGame* fresh = OpenGame();
    ASSERT_NE(fresh, nullptr);
    TakeOfferA();
    ASSERT_GE(StepUntilTop(TGame::kIntroScript, 200), 0);
    PlayThroughIntro(fresh);
    ASSERT_FALSE(HasFatalFailure());
    SCOPED_TRACE("level 2 fresh");
    // The shown-before flags of the optional stations are the level before's on purpose: a
    // fresh window has no level before.
    TGameData* freshWorld = fresh->GetGameData();
    std::copy(std::begin(world1Flags), std::end(world1Flags),
              std::begin(freshWorld->mState.mPrevStationFlags));
    ExpectSameStart(starts[2], StartHash(freshWorld));
}

}  // namespace
