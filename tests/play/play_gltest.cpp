// Play on the demo restaurant under Xvfb, with the platform and every frame step on a
// hand-driven timer: arrivals on schedule, a party dragged with mouse events through SDL into
// the window and seated by the event queue, the colour rule, walk-outs, the closing of the
// restaurant, the event handlers' edge cases and the determinism of the play step.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/event.h"
#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/image_file.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/restaurant_settings.h"
#include "lua/script.h"
#include "people/chef.h"
#include "people/customer.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "people/yoz.h"
#include "play/event_logger.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_ui.h"
#include "play/score_manager.h"
#include "play/tutorial.h"
#include "stations/bench.h"
#include "stations/chair.h"
#include "stations/dish_cart.h"
#include "stations/eating_station.h"
#include "stations/food_station.h"
#include "stations/oven.h"
#include "stations/table.h"
#include "stations/ticket_station.h"
#include "support/test_support.h"
#include "game_window_fixture.h"

namespace {

TPoint Centre(TRect const& r) { return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class Play : public qztest::CustomersWindowTest {
protected:
    void TearDown() override {
        TEventLogger::Free();
        CustomersWindowTest::TearDown();
    }

    // Opens the game at a career level of the demo restaurant and plays through the screens
    // before it (career choices, intro) until the level is in play. beforeIntro runs while the
    // career choices are open, once the level is set up and before its intro.
    void Start(int level, std::function<void()> const& beforeIntro = {}) {
        gSettings->SetCurrentLevel(level);
        mGame = OpenGame();
        ASSERT_NE(mGame, nullptr);
        for (int i = 0; i < 400 && World()->mGameState != TGame::kStatePlay; ++i) {
            if (TopName() == TGame::kCareerChoicesScript) {
                if (beforeIntro) {
                    beforeIntro();
                }
                mManager->PopModal(TGame::kCareerChoicesScript);
            } else if (TopName() == TGame::kIntroScript) {
                PlayThroughIntro(mGame);
                break;
            }
            Step();
        }
        ASSERT_EQ(World()->mGameState, TGame::kStatePlay);
        // The world's set-up is over: what a level starts with is fixed from here.
        ASSERT_EQ(gSettings->mGameClock.GetTime(), 0u);
    }
    TGameData* World() { return mGame->GetGameData(); }
    // Steps until the condition holds; false when it never did within the limit.
    bool StepUntil(std::function<bool()> const& done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            Step();
        }
        return done();
    }
    TParty* FirstInLine() { return World()->mLine.empty() ? nullptr : World()->mLine.front(); }
    static TPoint OnParty(TParty* party) {
        return Centre(party->mCustomers.front()->BoundingBox(0));
    }
    TEatingStation* FreeTableFor(TParty* party) {
        for (TTable* table : World()->mTables) {
            if (World()->CanPartySitAtTable(party, table, true, 0, true)) {
                return table;
            }
        }
        return nullptr;
    }
    // Mouse events as SDL delivers them to the window, handed on by the platform.
    void SdlMouse(Uint32 type, TPoint at) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = at.x;
            event.motion.y = at.y;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = at.x;
            event.button.y = at.y;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        // Everything that comes first (idle passes, the X server's own window events) is
        // handed on too, until the pushed event has been.
        int const wanted = type == SDL_MOUSEMOTION       ? TEvent::kMouseMove
                           : type == SDL_MOUSEBUTTONDOWN ? TEvent::kMouseDown
                                                         : TEvent::kMouseUp;
        bool delivered = false;
        for (int i = 0; i < 64 && !delivered; ++i) {
            TEvent translated;
            mPlatform->GetEvent(&translated);
            delivered = translated.type == wanted && translated.point.x == at.x &&
                        translated.point.y == at.y;
            if (translated.type != TEvent::kIdle) {
                mManager->HandleEvent(&translated);
            }
        }
        EXPECT_TRUE(delivered) << "SDL event " << type << " never arrived";
    }
    void Drag(TPoint from, TPoint to) {
        SdlMouse(SDL_MOUSEMOTION, from);
        SdlMouse(SDL_MOUSEBUTTONDOWN, from);
        SdlMouse(SDL_MOUSEMOTION, TPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        SdlMouse(SDL_MOUSEMOTION, to);
    }

    TGame* mGame = nullptr;
};

TEST_F(Play, APartyDraggedOverAFreeTablePreviewsItsSeatsAndIsSeatedByTheQueue) {
    TPlatform::SetConfig(TEventLogger::kEventLogKey, "user:events.txt");
    Start(1);
    TEventLogger::Create(0);
    // The first group of the level arrives after 2 s.
    ASSERT_TRUE(StepUntil([&] { return FirstInLine() != nullptr; }));
    EXPECT_GE(gSettings->mGameClock.GetTime(), 2000u);
    EXPECT_LT(gSettings->mGameClock.GetTime(), 2100u);
    TParty* party = FirstInLine();
    // Let it reach its spot.
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    TEatingStation* table = FreeTableFor(party);
    ASSERT_NE(table, nullptr);

    Drag(OnParty(party), Centre(table->MouseOverBox()));
    EXPECT_EQ(World()->mHeldParty, party);
    EXPECT_EQ(World()->mMouseMode, 1);
    EXPECT_EQ(World()->mTryoutTable, table);
    EXPECT_EQ(table->mTryOutParty, party);
    EXPECT_TRUE(party->IsPickingSeats());
    Picture("play_drag_preview.png");

    SdlMouse(SDL_MOUSEBUTTONUP, Centre(table->MouseOverBox()));
    EXPECT_EQ(World()->mHeldParty, nullptr);
    EXPECT_EQ(World()->mMouseMode, 0);
    // Queued, not yet played: the party stays in line until the next play step.
    EXPECT_TRUE(mGame->mEventManager.IsPartyBeingSeated(party->mState.mId));
    EXPECT_EQ(table->mParty, nullptr);
    Step();
    EXPECT_EQ(table->mParty, party);
    EXPECT_EQ(party->GetState(), kStateReadingMenu);
    EXPECT_TRUE(World()->mLine.empty());
    EXPECT_FALSE(mGame->mEventManager.IsPartyBeingSeated(party->mState.mId));
    Picture("play_seated.png");

    TEventLogger::Free();
    std::string log =
        qztest::ReadWholeFile(std::string(TFile::mUserDir.c_str()) + "/events.txt");
    std::string id = std::to_string(party->mState.mId);
    EXPECT_NE(log.find(": Party Pickup - player 0: " + id + " 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": Party Release - player 0: " + id + " 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": Seat Party - player 0: " + id + " " +
                       std::to_string(table->GetStationId()) + " "),
              std::string::npos)
        << log;
}

// The event log is on disk at the end of every step, the game window still open: a run cut
// short keeps the lines of its last step.
TEST_F(Play, EachStepsEventLogLinesAreInTheFileAtTheEndOfTheStep) {
    TPlatform::SetConfig(TEventLogger::kEventLogKey, "user:events.txt");
    Start(1);
    std::string const file = std::string(TFile::mUserDir.c_str()) + "/events.txt";
    ASSERT_TRUE(StepUntil([&] { return FirstInLine() != nullptr; }));
    std::string log = qztest::ReadWholeFile(file);
    EXPECT_NE(log.find(": Party Created (0): "), std::string::npos) << log;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');

    // A click played in the next step: its line is there after that step.
    IStation* station = World()->mStations.front();
    ASSERT_TRUE(mGame->OnMouseDown(Centre(static_cast<TEatingStation*>(station)->BoundingBox())));
    Step();
    log = qztest::ReadWholeFile(file);
    EXPECT_NE(log.find(": Station Click - player 0: " + std::to_string(station->GetStationId())),
              std::string::npos)
        << log;
    EXPECT_EQ(log.back(), '\n');
}

TEST_F(Play, ADropAtUnmatchedChairsWhereColoursMustMatchSendsThePartyBack) {
    Start(1);
    World()->mLevelManager->SetMustColorMatch(true);
    ASSERT_TRUE(StepUntil([&] { return FirstInLine() != nullptr; }));
    TParty* party = FirstInLine();
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    TPoint const home = party->GetLocation();
    // Held over each table and each of its chairs until the seats it previews do not match.
    SdlMouse(SDL_MOUSEMOTION, OnParty(party));
    SdlMouse(SDL_MOUSEBUTTONDOWN, OnParty(party));
    ASSERT_EQ(World()->mHeldParty, party);
    TEatingStation* table = nullptr;
    TPoint drop;
    for (TTable* candidate : World()->mTables) {
        std::vector<TPoint> points{Centre(candidate->MouseOverBox())};
        for (TChair* chair : candidate->mChairs) {
            points.push_back(Centre(chair->BoundingBox()));
        }
        for (TPoint at : points) {
            SdlMouse(SDL_MOUSEMOTION, at);
            if (World()->mTryoutTable == candidate && !candidate->AllCustomersMatch(party)) {
                table = candidate;
                drop = at;
                break;
            }
        }
        if (table) {
            break;
        }
    }
    ASSERT_NE(table, nullptr) << "no table previews seats that do not match";
    SdlMouse(SDL_MOUSEBUTTONUP, drop);
    EXPECT_FALSE(mGame->mEventManager.IsPartyBeingSeated(party->mState.mId));
    Step();
    EXPECT_EQ(table->mParty, nullptr);
    EXPECT_EQ(table->mTryOutParty, nullptr);
    EXPECT_EQ(FirstInLine(), party);
    EXPECT_EQ(party->GetLocation().x, home.x);
    EXPECT_EQ(party->GetLocation().y, home.y);
}

TEST_F(Play, AWalkOutCostsThePenaltyAndOnlyTheFirstPartiesOfTheLineLosePatience) {
    Start(1);
    TScoreManager* score = World()->mScoreManager;
    score->mState.mScore[0] = score->mState.mLevelStartScore[0] + 5000;
    int const before = score->GetScore(0);
    int const penaltiesBefore = score->mState.mPenaltyCount[0];
    // A line longer than the restaurant lets wait: every group comes twice.
    size_t const maximum = size_t(TRestaurantSettings::GetInstance()->GetQueueMaximum());
    World()->mLevelManager->mState.mDoubleUp = true;
    ASSERT_TRUE(StepUntil([&] { return World()->mLine.size() > maximum; }, 4000));
    std::vector<float> times;
    for (TParty* party : World()->mLine) {
        times.push_back(party->mState.mStateTime);
    }
    Step();
    size_t n = 0;
    for (TParty* party : World()->mLine) {
        if (n < maximum) {
            EXPECT_GT(party->mState.mStateTime, times[n]) << n;
        } else {
            EXPECT_EQ(party->mState.mStateTime, times[n]) << n;
        }
        ++n;
    }
    EXPECT_GT(n, maximum);

    TParty* first = FirstInLine();
    float const multiplier = first->mType.leavePenaltyMultiplier;
    size_t const waiting = World()->mLine.size();
    StepUntil([&] { return World()->mLine.size() < waiting; }, 20000);
    ASSERT_LT(World()->mLine.size(), waiting);
    EXPECT_EQ(std::find(World()->mLine.begin(), World()->mLine.end(), first),
              World()->mLine.end());
    int const penalty = int(float(World()->mLevelManager->mState.mLeavePenalty) * multiplier);
    // Twins of a doubled group walk out in the same step; each costs the penalty, shared:
    // half of it to each player.
    int const walkOuts = score->mState.mPenaltyCount[0] - penaltiesBefore;
    EXPECT_GE(walkOuts, 1);
    EXPECT_EQ(score->GetScore(0), before + walkOuts * (penalty / 2))
        << "walk-outs " << walkOuts << " penalty " << penalty << " multiplier " << multiplier;
    EXPECT_LT(penalty, 0);
}

}  // namespace

namespace {

// Closes the restaurant at once: the schedule reads as exhausted after one party.
void CloseNow(TLevelManager* levels) {
    levels->mState.mPartiesCreated = 1;
    levels->mGroupType = "";
    levels->mGroupColors = "";
}

TEST_F(Play, AClosedEmptyRestaurantEndsAfterOneSecondAndADirtyTableWaitsForTheClosingTime) {
    Start(1);
    TGameData* world = World();
    float endX = 0, speed = 0;
    TRestaurantSettings::GetInstance()->GetClosedSignEnding(endX, speed);
    ASSERT_GT(speed, 0);
    ASSERT_LT(world->mState.mClosedSignPos.x, endX);
    CloseNow(world->mLevelManager);
    ASSERT_TRUE(world->mLevelManager->IsClosed());
    // The sign slides right at its speed and stops exactly at its end.
    float last = world->mState.mClosedSignPos.x;
    int steps = 0;
    while (world->mState.mClosedSignPos.x != endX && steps < 500) {
        Step();
        EXPECT_GT(world->mState.mClosedSignPos.x, last);
        last = world->mState.mClosedSignPos.x;
        ++steps;
    }
    EXPECT_EQ(world->mState.mClosedSignPos.x, endX);
    // Clean and empty: the level ends once a second has passed idle (64 steps of 16 ms).
    ASSERT_TRUE(StepUntil([&] { return world->mGameState == TGame::kStateLevelOverOpen; }, 200));
    EXPECT_GT(world->mState.mClosingIdleTime, 1.0f);
    EXPECT_LT(world->mState.mClosingIdleTime, 1.0f + 0.017f);
    EXPECT_TRUE(world->mState.mLevelEnded);
}

TEST_F(Play, TheLevelClockKeepsTheEndedLevelsAngleBehindTheLevelOverCard) {
    Start(1);
    TGameData* world = World();
    // Three quarters of the schedule played, then the restaurant closes and empties.
    float const length = world->mLevelManager->mState.mTotalTime;
    ASSERT_GT(length, 0);
    world->mState.mStateTime = 0.75f * length;
    Step();
    float const played = world->mState.mLevelProgress;
    ASSERT_GT(played, 4.0f);
    CloseNow(world->mLevelManager);
    world->mLine.clear();
    ASSERT_TRUE(StepUntil([&] { return world->mGameState == TGame::kStateLevelOverOpen; }, 400));
    EXPECT_GE(world->mState.mLevelProgress, played);
    // The HUD behind the card is drawn with the same angle, frame after frame.
    for (int i = 0; i < 30; ++i) {
        Step();
    }
    TGameUI* hud = TWindow::GetCast<TGameUI>(mGame->GetChildWindow("gameui", -1));
    ASSERT_NE(hud, nullptr);
    EXPECT_GE(hud->mClockAngle, played);
}

TEST_F(Play, ADirtyTableKeepsAClosedRestaurantOpenUntilTheClosingTime) {
    Start(1);
    TGameData* world = World();
    CloseNow(world->mLevelManager);
    world->mTables.front()->mState.mDirty = 1;
    float const closing = world->mState.mClosingTime;
    ASSERT_GT(closing, 1.0f);
    ASSERT_TRUE(StepUntil([&] { return world->mGameState == TGame::kStateLevelOverOpen; },
                          int(closing * 1000 / 16) + 10));
    EXPECT_GT(world->mState.mClosingIdleTime, closing);
    EXPECT_LT(world->mState.mClosingIdleTime, closing + 0.017f);
}

TEST_F(Play, SeatEventsThatCannotBeHonouredChangeOnlyTheLine) {
    Start(1);
    TGameData* world = World();
    ASSERT_TRUE(StepUntil([&] { return FirstInLine() != nullptr; }));
    TParty* party = FirstInLine();
    TEatingStation* table = FreeTableFor(party);
    ASSERT_NE(table, nullptr);
    uint16_t const id = party->mState.mId;
    // Seated once; a second seat event for it (the other player's, say) finds no party.
    world->HandleSeatParty(0, id, table->GetStationId(), 0);
    ASSERT_EQ(table->mParty, party);
    TEatingStation* other = nullptr;
    for (TTable* t : world->mTables) {
        if (t != table) {
            other = t;
        }
    }
    world->HandleSeatParty(1, id, other->GetStationId(), 0);
    EXPECT_EQ(table->mParty, party);
    EXPECT_EQ(other->mParty, nullptr);
    // Unknown ids and players other than 0 and 1 change nothing.
    world->HandleSeatParty(0, 999, table->GetStationId(), 0);
    world->HandleSeatParty(7, id, other->GetStationId(), 0);
    world->HandleStationClickEvent(0, 999, 0);
    EXPECT_EQ(other->mParty, nullptr);

    // The next party: a dirty table or one taken sends it back to its line spot.
    ASSERT_TRUE(StepUntil([&] { return FirstInLine() != nullptr; }, 4000));
    TParty* next = FirstInLine();
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    TPoint const spot = next->GetLocation();
    other->mState.mDirty = 1;
    world->HandleSeatParty(0, next->mState.mId, other->GetStationId(), 0);
    EXPECT_EQ(other->mParty, nullptr);
    EXPECT_EQ(FirstInLine(), next);
    EXPECT_EQ(next->GetLocation().x, spot.x);
    EXPECT_EQ(next->GetLocation().y, spot.y);
    world->HandleSeatParty(0, next->mState.mId, table->GetStationId(), 0);
    EXPECT_EQ(table->mParty, party);
    EXPECT_EQ(FirstInLine(), next);
}

TEST_F(Play, SeatingRulesForSizesBabiesZonesAndReservations) {
    Start(1);
    TGameData* world = World();
    ASSERT_TRUE(StepUntil([&] { return FirstInLine() != nullptr; }));
    TParty* party = FirstInLine();
    TTable* four = nullptr;
    TTable* two = nullptr;
    for (TTable* table : world->mTables) {
        (table->GetSeatCount() == 4 ? four : two) = table;
    }
    ASSERT_TRUE(four && two);
    // The level's tables seat 4, 4 and 2: a party of 4 fits, of 5 not.
    EXPECT_TRUE(world->CanSitParty(4));
    EXPECT_FALSE(world->CanSitParty(5));
    // Zones: a shared table (-1) takes either player's party; in a split level a zone-0 table
    // refuses player 1.
    world->mLevelManager->SetTableType(1);
    for (TTable* table : world->mTables) {
        table->mState.mZoned = 1;
        table->mState.mZone = 0;
    }
    EXPECT_FALSE(world->CanSitParty(2));
    EXPECT_TRUE(world->CanPartySitAtTable(party, four, true, 0, true));
    EXPECT_FALSE(world->CanPartySitAtTable(party, four, true, 1, true));
    four->mState.mZone = -1;
    EXPECT_TRUE(world->CanPartySitAtTable(party, four, true, 1, true));
    EXPECT_TRUE(world->CanSitParty(2));
    world->mLevelManager->SetTableType(0);
    // A party with a baby only at a two-seat table.
    party->mCustomers.front()->mState.mCarriesBaby = true;
    EXPECT_FALSE(world->CanPartySitAtTable(party, four, true, 0, true));
    EXPECT_TRUE(world->CanPartySitAtTable(party, two, true, 0, true));
    party->mCustomers.front()->mState.mCarriesBaby = false;
    // A reservation names its table.
    party->mState.mReservation = two->GetTableNumber();
    EXPECT_FALSE(world->CanPartySitAtTable(party, four, true, 0, true));
    EXPECT_TRUE(world->CanPartySitAtTable(party, two, true, 0, true));
    party->mState.mReservation = -1;
    // Seats: a party larger than the table only without the seat check.
    EXPECT_EQ(party->mCustomers.size(), 2u);
    two->SetSeatRange(0, 1);
    EXPECT_FALSE(world->CanPartySitAtTable(party, two, true, 0, true));
    EXPECT_TRUE(world->CanPartySitAtTable(party, two, false, 0, true));
}

TEST_F(Play, TwoPlayerClicksWait128MsAndEscapePausesOnlyAOnePlayerGame) {
    Start(1);
    TGameData* world = World();
    IStation* station = world->mStations.front();
    TPoint const at = Centre(static_cast<TEatingStation*>(station)->BoundingBox());
    gSettings->SetMultiplayerLevelTestMode(true);
    for (int i = 0; i < 3; ++i) {
        Step();
    }
    unsigned const now = gSettings->mGameClock.GetTime();
    ASSERT_TRUE(mGame->OnMouseDown(at));
    ASSERT_FALSE(mGame->mEventManager.mPending.empty());
    TGameEvent const& click = mGame->mEventManager.mPending.back();
    EXPECT_EQ(click.mType, uint32_t(TGameEvent::kStationClick));
    EXPECT_EQ(click.mTime, now + 128);
    EXPECT_EQ(click.mStationId, station->GetStationId());
    mGame->OnKeyDown(char(TEvent::kEscape), 0);
    EXPECT_EQ(TopName(), TGame::kGameModalName);

    gSettings->SetMultiplayerLevelTestMode(false);
    mGame->mEventManager.Reset();
    ASSERT_TRUE(mGame->OnMouseDown(at));
    EXPECT_EQ(mGame->mEventManager.mPending.back().mTime, now);
    mGame->OnKeyDown(char(TEvent::kEscape), 0);
    EXPECT_EQ(TopName(), TGame::kPauseScript);
}

// Escape as the keyboard gives it, its key-down and then its character, through the window
// manager: the first pauses and opens the pause screen, the next closes it and plays on.
TEST_F(Play, EscapeFromTheKeyboardPausesAndTheNextEscapePlaysOn) {
    Start(1);
    for (int i = 0; i < 3; ++i) {
        Step();
    }
    auto escape = [this] {
        Send(TEvent::kKeyDown, 0, 0, TEvent::kEscape);
        Send(TEvent::kChar, 0, 0, TEvent::kEscape);
        Send(TEvent::kKeyUp, 0, 0, TEvent::kEscape);
    };
    escape();
    EXPECT_EQ(TopName(), TGame::kPauseScript);
    unsigned const paused = gSettings->mGameClock.GetTime();
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    EXPECT_EQ(TopName(), TGame::kPauseScript);
    EXPECT_EQ(gSettings->mGameClock.GetTime(), paused);

    escape();
    EXPECT_EQ(TopName(), TGame::kGameModalName);
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    EXPECT_GT(gSettings->mGameClock.GetTime(), paused);
}

// What the play step changes, as bytes: the gameplay generator, the game clock, the scores,
// every party and every table.
std::string WorldHash(TGameData* world) {
    std::string bytes(TRandom::kSavedStateSize, '\0');
    gSettings->mRandom.SaveState(&bytes[0], TRandom::kSavedStateSize);
    auto add = [&bytes](auto const& value) {
        bytes.append(reinterpret_cast<char const*>(&value), sizeof(value));
    };
    add(gSettings->mGameClock.GetTime());
    add(world->mScoreManager->mState.mScore);
    for (TParty* party : world->mParties) {
        add(party->mState.mId);
        add(party->mState.mState);
        add(party->mState.mLocation);
        add(party->mState.mHearts);
    }
    for (TEatingStation* table : world->mEatingStations) {
        add(table->mParty ? int(table->mParty->mState.mId) : -1);
        add(table->mState.mDirty);
        add(table->mState.mReservationsUsed);
    }
    return bytes;
}

TEST_F(Play, TheSameSeedAndEventsGiveTheSameWorldAfter2000Steps) {
    std::vector<std::string> hashes;
    for (int run = 0; run < 2; ++run) {
        gSettings->mRandom.Seed(4321);
        Start(1);
        TGameData* world = World();
        for (int step = 0; step < 2000; ++step) {
            // Every 200 steps the first party of the line is seated at the first free table.
            if (step % 200 == 0 && FirstInLine()) {
                TParty* party = FirstInLine();
                if (TEatingStation* table = FreeTableFor(party)) {
                    mGame->QueueEvent(TGameEvent::kSeatParty, gSettings->mGameClock.GetTime(),
                                      table->GetStationId(), party->mState.mId, 0, 0);
                }
            }
            Step();
        }
        hashes.push_back(WorldHash(world));
        // Closed as the screens close it, so that the next DoModal opens a new game.
        mManager->PopModal(TGame::kGameModalName);
        Step();
        mManager->ClearDestroyedWindows();
        ASSERT_EQ(TopName(), mScreen->GetName().c_str());
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace

namespace {

TEST_F(Play, TheTutorialLevelTakesThePartyOnlyAtTheTableItNames) {
    Start(0);
    TGameData* world = World();
    ASSERT_TRUE(world->mTutorial.IsActive());
    // The steps of the demo's script: pick up, seat at the table, read the menu.
    std::vector<TTutorialDef> const& steps = world->mTutorial.GetSteps();
    int pickup = -1;
    for (size_t i = 0; i < steps.size() && pickup < 0; ++i) {
        pickup = steps[i].mAction == kTutorialPickup ? int(i) : -1;
    }
    ASSERT_GE(pickup, 0);
    ASSERT_EQ(steps[size_t(pickup) + 1].mAction, kTutorialSeated);
    ASSERT_TRUE(StepUntil([&] { return FirstInLine() != nullptr; }));
    TParty* party = FirstInLine();
    ASSERT_TRUE(StepUntil([&] { return world->mTutorial.GetCurrentStep() == pickup; }));
    for (int i = 0; i < 60; ++i) {
        Step();
    }
    TEatingStation* named = nullptr;
    TEatingStation* other = nullptr;
    for (TTable* table : world->mTables) {
        (table->GetTableNumber() == 0 ? named : other) = table;
    }
    ASSERT_TRUE(named && other);
    // Held over another table: no preview there, so a drop queues no seat event.
    Drag(OnParty(party), Centre(other->MouseOverBox()));
    ASSERT_EQ(world->mHeldParty, party);
    EXPECT_EQ(world->mTryoutTable, nullptr);
    EXPECT_EQ(world->mTutorial.GetCurrentStep(), pickup + 1);  // picked up
    SdlMouse(SDL_MOUSEBUTTONUP, Centre(other->MouseOverBox()));
    EXPECT_FALSE(mGame->mEventManager.IsPartyBeingSeated(party->mState.mId));
    Step();
    EXPECT_EQ(other->mParty, nullptr);
    // Let go, the pick-up step is current again; at the named table the party sits.
    EXPECT_EQ(world->mTutorial.GetCurrentStep(), pickup);
    Drag(OnParty(party), Centre(named->MouseOverBox()));
    EXPECT_EQ(world->mTryoutTable, named);
    SdlMouse(SDL_MOUSEBUTTONUP, Centre(named->MouseOverBox()));
    Step();
    EXPECT_EQ(named->mParty, party);
    EXPECT_EQ(world->mTutorial.GetCurrentStep(), pickup + 2);
    Picture("play_tutorial_seated.png");
}

TEST_F(Play, TheBenchTakesOnePartyByEventAndGivesItBackWithoutOne) {
    Start(1);
    TGameData* world = World();
    // The bench upgrade: the level's layout has none.
    int const heartBoost = world->mState.mBenchHeartBoost;
    mGame->EnableBench(0.8f, false);
    ASSERT_TRUE(world->mBench->mEnabled);
    // The value is the patience factor of those on the bench; the heart boost is the level's.
    EXPECT_FLOAT_EQ(world->mBench->mPatience, 0.8f);
    EXPECT_EQ(world->mState.mBenchHeartBoost, heartBoost);
    TRect const box = world->mBench->BoundingBox();
    ASSERT_LT(box.left, box.right);
    ASSERT_TRUE(StepUntil([&] { return world->mLine.size() >= 2; }, 4000));
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    TParty* first = FirstInLine();
    TParty* second = *std::next(world->mLine.begin());
    // A line party dropped on the bench: a bench event seats it there.
    Drag(OnParty(first), Centre(box));
    ASSERT_EQ(world->mHeldParty, first);
    EXPECT_TRUE(first->mState.mOnBench);  // the preview
    EXPECT_FALSE(world->mBench->mOccupied);
    SdlMouse(SDL_MOUSEBUTTONUP, Centre(box));
    ASSERT_FALSE(mGame->mEventManager.mPending.empty());
    EXPECT_EQ(mGame->mEventManager.mPending.back().mType, uint32_t(TGameEvent::kBenchParty));
    Step();
    EXPECT_TRUE(first->mState.mOnBench);
    EXPECT_TRUE(world->mBench->mOccupied);
    // The bench is taken: a bench event for the second party sends it back to its spot.
    TPoint const spot = second->GetLocation();
    world->mHeldPartyHome = spot;
    world->HandleBenchParty(0, second->mState.mId);
    EXPECT_FALSE(second->mState.mOnBench);
    EXPECT_TRUE(world->mBench->mOccupied);
    // Taken from the bench, the party is held 50 pixels off the mouse; dropped back there it
    // sits again without an event.
    mGame->mEventManager.Reset();
    TPoint const grab = OnParty(first);
    SdlMouse(SDL_MOUSEMOTION, grab);
    SdlMouse(SDL_MOUSEBUTTONDOWN, grab);
    ASSERT_EQ(world->mHeldParty, first);
    EXPECT_EQ(world->mGrabOffset.x, 0);
    EXPECT_EQ(world->mGrabOffset.y, -50);
    EXPECT_TRUE(world->mHeldFromBench);
    SdlMouse(SDL_MOUSEMOTION, Centre(box));
    SdlMouse(SDL_MOUSEBUTTONUP, Centre(box));
    for (TGameEvent const& event : mGame->mEventManager.mPending) {
        EXPECT_NE(event.mType, uint32_t(TGameEvent::kBenchParty));
    }
    EXPECT_TRUE(first->mState.mOnBench);
    EXPECT_TRUE(world->mBench->mOccupied);
}

TEST_F(Play, APartyHeldByTheOtherPlayerCannotBePickedUpAndWavesSkipTheHeldParty) {
    Start(1);
    TGameData* world = World();
    world->mLevelManager->mState.mDoubleUp = true;
    ASSERT_TRUE(StepUntil([&] { return world->mLine.size() >= 3; }, 4000));
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    auto it = world->mLine.begin();
    TParty* first = *it++;
    TParty* second = *it++;
    TParty* third = *it;
    world->HandlePickupParty(1, first->mState.mId);
    // The top of the first party's figures: the parties behind stand lower.
    TRect const figure = first->mCustomers.front()->BoundingBox(0);
    EXPECT_FALSE(mGame->OnMouseDown(TPoint((figure.left + figure.right) / 2, figure.top + 4)));
    EXPECT_EQ(world->mHeldParty, nullptr);
    // The other player lets go; a release naming the wrong holder changes nothing.
    world->HandleReleaseParty(0, first->mState.mId);
    EXPECT_TRUE(first->mState.mPickedUp);
    world->HandleReleaseParty(1, first->mState.mId);
    EXPECT_FALSE(first->mState.mPickedUp);

    // The second party held: a wave of three starts the first at once and the third after
    // 0.5 s, and leaves the held one alone.
    world->mHeldParty = second;
    mGame->StartWave(3);
    EXPECT_FLOAT_EQ(first->mState.mWaveDelay, 0.001f);
    EXPECT_EQ(second->mState.mWaveDelay, 0.0f);
    EXPECT_FLOAT_EQ(third->mState.mWaveDelay, 0.5f);
    world->mHeldParty = nullptr;
}

TEST_F(Play, AGonePartyIsDeletedAtTheSafeTimeAndItsReservationMovesOn) {
    Start(1);
    TGameData* world = World();
    world->mLevelManager->mState.mDoubleUp = true;
    ASSERT_TRUE(StepUntil([&] { return world->mLine.size() >= 3; }, 4000));
    auto it = world->mLine.begin();
    TParty* gone = *it++;
    TParty* waiting = *it++;
    TParty* leaving = *it;
    TEatingStation* table = world->mEatingStations.back();
    int const number = table->GetTableNumber();
    gone->mState.mReservation = number;
    waiting->mState.mReservation = -1;
    world->mLine.remove(gone);
    gone->mState.mGone = true;
    gone->mState.mGoneTime = int32_t(gSettings->mGameClock.GetTime() + 100);
    table->mState.mReservationArrived = 1;
    int const used = table->mState.mReservationsUsed;
    size_t const parties = world->mParties.size();
    // Not before the safe time (on one machine, the game clock).
    mGame->DeleteGoneParties();
    EXPECT_EQ(world->mParties.size(), parties);
    gSettings->mGameClock.SetTime(gSettings->mGameClock.GetTime() + 100);
    mGame->DeleteGoneParties();
    EXPECT_EQ(world->mParties.size(), parties - 1);
    EXPECT_EQ(table->mState.mReservationArrived, 0);
    EXPECT_EQ(table->mState.mReservationsUsed, used + 1);

    // A party still waiting with the same reservation keeps the mark on.
    world->mLine.remove(leaving);
    leaving->mState.mReservation = number;
    leaving->mState.mGone = true;
    leaving->mState.mGoneTime = 0;
    waiting->mState.mReservation = number;
    mGame->DeleteGoneParties();
    EXPECT_EQ(table->mState.mReservationArrived, 1);
    EXPECT_EQ(table->mState.mReservationsUsed, used + 2);
}

// The kitchen in play. Where a test hands the waitress what she would bring, the station's
// arrival is called directly, without her walk.

TEST_F(Play, ATicketAtTheWheelCooksOntoAFoodStationWhoseClickIsQueuedFirst) {
    TPlatform::SetConfig(TEventLogger::kEventLogKey, "user:events.txt");
    Start(1);
    TEventLogger::Create(0);
    TGameData* world = World();
    ASSERT_FALSE(world->mFoodStations.empty());
    TOven* oven = world->mOven;
    EXPECT_FLOAT_EQ(oven->GetCookTime(), 2.0f);  // the demo's "foodReadyMS"
    int const number = world->mTables.front()->GetTableNumber();
    TYoz& yoz = *world->mYoz[0];
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, number, -1));
    ASSERT_TRUE(world->mTicketStation->ArrivedAtStation(&yoz, world->mScoreManager, nullptr, 0));
    EXPECT_EQ(yoz.NumActiveHands(), 0);
    EXPECT_TRUE(world->mTicketStation->mSprite->IsPlaying(0));  // the wheel spins
    ASSERT_EQ(oven->mOrders.size(), 1u);
    uint32_t const ordered = gSettings->mGameClock.GetTime();

    // The chef fades in over half a second while the order cooks.
    ASSERT_TRUE(StepUntil([&] { return world->mChef->GetFade() >= 1.0f; }, 40));
    EXPECT_GE(gSettings->mGameClock.GetTime() - ordered, 480u);
    EXPECT_TRUE(oven->IsCooking());
    TFoodStation* food = world->mFoodStations.front();
    EXPECT_FALSE(food->IsActive());
    // Cooked once 2 s have passed: on the first free food station, for its table.
    ASSERT_TRUE(StepUntil([&] { return food->IsActive(); }, 200));
    uint32_t const cooked = gSettings->mGameClock.GetTime() - ordered;
    EXPECT_GE(cooked, 2000u);
    EXPECT_LE(cooked, 2016u);
    EXPECT_EQ(food->GetTable(), number);
    EXPECT_TRUE(oven->mOrders.empty());
    ASSERT_TRUE(StepUntil([&] { return world->mChef->GetFade() <= 0.0f; }, 40));

    // Dirty dishes on the cart: it shows one load.
    ASSERT_TRUE(yoz.PickupItem(kCarryDishes, number, 0));
    ASSERT_TRUE(world->mDishCart->ArrivedAtStation(&yoz, world->mScoreManager, nullptr, 0));
    Step();
    EXPECT_EQ(world->mDishCart->LoadFrame(), 2);
    Picture("play_kitchen.png");

    // A click on the dish is a station click of its food station, ahead of every station.
    TRect box = food->mTray.BoundingBox();
    TPoint at(food->mLocation.x + (box.left + box.right) / 2,
              food->mLocation.y + (box.top + box.bottom) / 2);
    SdlMouse(SDL_MOUSEMOTION, at);
    SdlMouse(SDL_MOUSEBUTTONDOWN, at);
    SdlMouse(SDL_MOUSEBUTTONUP, at);
    Step();
    TEventLogger::Free();
    std::string log =
        qztest::ReadWholeFile(std::string(TFile::mUserDir.c_str()) + "/events.txt");
    EXPECT_NE(log.find(": Station Click - player 0: " + std::to_string(food->GetStationId()) +
                       " 0\n"),
              std::string::npos)
        << log;
}

TEST_F(Play, AnAngryWalkOutCancelsThatTablesFirstDishAndItsOldestOrder) {
    Start(1);
    TGameData* world = World();
    ASSERT_TRUE(StepUntil([&] { return FirstInLine() != nullptr; }));
    TParty* party = FirstInLine();
    TEatingStation* table = FreeTableFor(party);
    ASSERT_NE(table, nullptr);
    world->HandleSeatParty(0, party->mState.mId, table->GetStationId(), 0);
    ASSERT_EQ(table->mParty, party);
    int const number = table->GetTableNumber();
    int const other = number + 1;
    std::vector<TFoodStation*> foods(world->mFoodStations.begin(), world->mFoodStations.end());
    ASSERT_GE(foods.size(), 2u);
    // Another table's dish first, then this table's on every other station.
    foods[0]->PlaceOrder(0, other, -1);
    for (size_t i = 1; i < foods.size(); ++i) {
        foods[i]->PlaceOrder(0, number, -1);
    }
    world->mOven->PlaceOrder(0, number, -1);
    world->mOven->PlaceOrder(0, other, -1);
    world->mOven->PlaceOrder(0, number, -1);
    int const penalties = world->mScoreManager->mState.mPenaltyCount[0];

    party->SetState(kStateLeavingAngry);
    ASSERT_TRUE(StepUntil([&] { return table->mParty == nullptr; }, 2000));
    EXPECT_GT(world->mScoreManager->mState.mPenaltyCount[0], penalties);
    EXPECT_TRUE(foods[0]->IsActive());
    EXPECT_EQ(foods[0]->GetTable(), other);
    EXPECT_FALSE(foods[1]->IsActive());
    for (size_t i = 2; i < foods.size(); ++i) {
        EXPECT_TRUE(foods[i]->IsActive()) << i;
    }
    std::vector<int> orders;
    for (TCookingOrder const& order : world->mOven->mOrders) {
        orders.push_back(order.mTable);
    }
    EXPECT_EQ(orders, (std::vector<int>{other, number}));
}

TEST_F(Play, AStartDirtyLevelsTablesAreDirtyWhenItsIntroOpens) {
    Start(1, [&] { World()->mLevelManager->SetStartDirty(true); });
    TGameData* world = World();
    bool const mop = world->mLevelManager->mHasMopStation;
    ASSERT_FALSE(world->mTables.empty());
    for (TTable* table : world->mTables) {
        EXPECT_EQ(table->mState.mDirty, 1);
        EXPECT_EQ(table->mState.mSpilled, mop ? 1 : 0);
    }
}

TEST_F(Play, TheOvenUpgradeSpeedsUpTheCookAndDirtyDishesInHandKeepTheRestaurantOpen) {
    Start(1);
    TGameData* world = World();
    for (TTable* table : world->mTables) {
        EXPECT_EQ(table->mState.mDirty, 0);  // a level that does not start dirty
    }
    mGame->EnableOven(1.0f);
    EXPECT_FLOAT_EQ(world->mOven->GetCookTime(), 1.0f);
    EXPECT_FLOAT_EQ(world->mOven->GetBaseCookTime(), 2.0f);
    ASSERT_TRUE(world->mChef->mAnimation && world->mChef->mAnimation->GetScript());
    EXPECT_EQ(world->mChef->mAnimation->GetScript()->GetGlobalNumber("gChefSpeed"),
              0.5 * world->mChef->GetBaseSpeed());

    // Closed and empty, but the waitress still carries dishes: the level waits for the
    // closing time instead of ending after a second.
    ASSERT_TRUE(world->mYoz[0]->PickupItem(kCarryDishes, 0, 0));
    CloseNow(world->mLevelManager);
    float const closing = world->mState.mClosingTime;
    ASSERT_GT(closing, 1.5f);
    for (int i = 0; i < 100; ++i) {
        Step();
    }
    EXPECT_NE(world->mGameState, TGame::kStateLevelOverOpen);
    bool ended = StepUntil([&] { return world->mGameState == TGame::kStateLevelOverOpen; },
                           int(closing * 1000 / 16) + 10);
    ASSERT_TRUE(ended);
    EXPECT_GT(world->mState.mClosingIdleTime, closing);
}

// A party served by mouse on the demo's first level: seated by drag, then clicks on its table
// (order), the order wheel, the food station, the table (serve and check), and the table and
// the dish cart in one queue; the waitress walks to each and every step scores.
TEST_F(Play, APartyServedByMouseFromItsSeatToTheDishCart) {
    Start(1);
    TGameData* world = World();
    ASSERT_FALSE(world->mTutorial.IsActive());
    TYoz* yoz = world->mYoz[0];
    ASSERT_NE(yoz, nullptr);
    TScoreManager* score = world->mScoreManager;
    ASSERT_TRUE(StepUntil([&] { return FirstInLine() != nullptr; }));
    TParty* party = FirstInLine();
    for (int i = 0; i < 120; ++i) {
        Step();
    }
    TEatingStation* table = FreeTableFor(party);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(world->mTicketStation->mSprite->GetAnimatedTexture());
    ASSERT_TRUE(world->mDishCart->mSprite->GetAnimatedTexture());
    TPoint const onTable = Centre(table->MouseOverBox());
    Drag(OnParty(party), onTable);
    SdlMouse(SDL_MOUSEBUTTONUP, onTable);
    Step();
    ASSERT_EQ(table->mParty, party);
    int const number = table->GetTableNumber();

    auto click = [&](TPoint at) {
        SdlMouse(SDL_MOUSEMOTION, at);
        SdlMouse(SDL_MOUSEBUTTONDOWN, at);
        SdlMouse(SDL_MOUSEBUTTONUP, at);
    };
    // Steps until done holds; moved tells whether she walked on the way.
    auto until = [&](std::function<bool()> const& done, bool* moved, int limit = 1500) {
        TVec2 const from = yoz->mState.mPosition;
        bool const ok = StepUntil(done, limit);
        *moved = yoz->mState.mPosition.x != from.x || yoz->mState.mPosition.y != from.y;
        return ok;
    };
    bool moved = false;
    // The middle of a sprite's box at its location.
    auto onSprite = [](TAnimatedSprite& sprite, TVec2 location, bool firstFrame) {
        TRect box = firstFrame ? sprite.GetAnimatedTexture()->GetBoundingBox(0)
                               : sprite.GetAnimatedTexture()->GetAnimationBoundingBox();
        return TPoint(int(location.x) + (box.left + box.right) / 2,
                      int(location.y) + (box.top + box.bottom) / 2);
    };
    TPoint const onWheel =
        onSprite(*world->mTicketStation->mSprite, world->mTicketStation->mLocation, true);
    TPoint const onCart = onSprite(*world->mDishCart->mSprite, world->mDishCart->mLocation, false);

    // The order: a ticket for the table in her hand, 10 points.
    ASSERT_TRUE(StepUntil([&] { return party->GetState() == kStateReadyToOrder; }, 3000));
    int points = score->GetScore(0);
    click(onTable);
    ASSERT_TRUE(until([&] { return yoz->CarryingItem(kCarryTicket, number); }, &moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(party->GetState(), kStateWaitingForFood);
    EXPECT_EQ(score->GetScore(0) - points, 10);

    // The wheel takes it; the dish comes out on a food station for the table.
    click(onWheel);
    ASSERT_TRUE(until([&] { return !yoz->HasItem(); }, &moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(world->mOven->mOrders.size(), 1u);
    TFoodStation* food = nullptr;
    ASSERT_TRUE(StepUntil([&] {
        for (TFoodStation* station : world->mFoodStations) {
            if (station->IsActive() && station->GetTable() == number) {
                food = station;
            }
        }
        return food != nullptr;
    }, 400));
    click(food->GetCheckmarkSpot());
    ASSERT_TRUE(until([&] { return yoz->CarryingItem(kCarryFood, number); }, &moved));
    EXPECT_TRUE(moved);
    EXPECT_FALSE(food->IsActive());

    // Served on the way back, 20 points; the picture shows her carrying the dish.
    points = score->GetScore(0);
    click(onTable);
    for (int i = 0; i < 25; ++i) {
        Step();
    }
    EXPECT_FALSE(yoz->GetDestinations().empty());
    Picture("play_service.png");
    ASSERT_TRUE(until([&] { return party->GetState() == kStateEating; }, &moved));
    EXPECT_FALSE(yoz->HasItem());
    EXPECT_EQ(score->GetScore(0) - points, 20);

    // The check, 30 points; the party pays its tip and leaves the table dirty.
    ASSERT_TRUE(StepUntil([&] { return party->GetState() == kStateWantsCheck; }, 5000));
    points = score->GetScore(0);
    click(onTable);
    ASSERT_TRUE(until([&] { return party->GetState() == kStatePaying; }, &moved));
    EXPECT_EQ(score->GetScore(0) - points, 30);
    points = score->GetScore(0);
    ASSERT_TRUE(StepUntil([&] { return table->mParty == nullptr; }, 3000));
    EXPECT_GT(score->GetScore(0), points);  // the tip
    EXPECT_TRUE(table->mState.mDirty);

    // The dishes, 10 points as the check was collected, and the cart in one queue.
    points = score->GetScore(0);
    click(onTable);
    click(onCart);
    ASSERT_TRUE(StepUntil([&] { return yoz->CarryingItem(kCarryDishes, number); }));
    EXPECT_EQ(yoz->GetNextDestination(), world->mDishCart);
    EXPECT_FALSE(table->mState.mDirty);
    EXPECT_EQ(score->GetScore(0) - points, 10);
    ASSERT_TRUE(until([&] { return !yoz->HasItem(); }, &moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(yoz->mState.mCurrentStation, world->mDishCart->GetStationId());
    EXPECT_EQ(world->mDishCart->mState.mLoads, 1);
}

// A customer's picture as drawn: the opaque part of its current frame, and its face, the
// rows above the first one that shows its clothes (the sheet's colour key), on the screen.
struct TFigure {
    TRect body;
    TRect face;
};

class TSheets {
public:
    ~TSheets() {
        for (auto& sheet : mSheets) {
            EzPngFreeImage(sheet.second.pixels);
        }
    }
    // Transparent pixels and those of the colour key tell apart nothing else.
    bool Figure(TCustomer* customer, TFigure* out) {
        boost::shared_ptr<TAnimatedTexture> art =
            customer->mAnimations.mBody ? customer->mAnimations.mBody->GetAnimatedTexture()
                                        : boost::shared_ptr<TAnimatedTexture>();
        if (!art) {
            return false;
        }
        TSheet const* sheet = Sheet(std::string(QZ_SOURCE_DIR) + "/assets/" +
                                    customer->GetArtFolder().c_str() + "/anim.png");
        if (!sheet) {
            return false;
        }
        int frame = customer->GetCurrentFrame();
        TRect cell = art->GetFrameRect(frame);
        TRect box = art->GetBoundingBox(frame);
        int top = -1, shoulders = -1, left = cell.right, right = cell.left, faceLeft = cell.right,
            faceRight = cell.left, bottom = -1;
        for (int y = cell.top; y < cell.bottom; ++y) {
            bool clothes = false;
            for (int x = cell.left; x < cell.right; ++x) {
                unsigned char const* p = sheet->pixels + (size_t(y) * sheet->side + x) * 4;
                TColor32 pixel(p[2], p[1], p[0], p[3]);
                if (p[3] < 128) {
                    continue;
                }
                top = top < 0 ? y : top;
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                clothes = clothes || TintCustomerPixel(pixel, TColor32(255, 0, 0, 255)) != pixel;
                if (shoulders < 0 && !clothes) {
                    faceLeft = std::min(faceLeft, x);
                    faceRight = std::max(faceRight, x + 1);
                }
            }
            if (clothes && shoulders < 0 && top >= 0) {
                shoulders = y;
            }
        }
        if (top < 0 || shoulders < 0) {
            return false;
        }
        TVec2 at = customer->GetPosition();
        auto onScreen = [&](int x0, int y0, int x1, int y1) {
            int l = x0 - cell.left + box.left, r = x1 - cell.left + box.left;
            if (customer->mState.mMirrored) {
                std::swap(l, r);
                l = -l;
                r = -r;
            }
            return TRect(int(at.x) + l, int(at.y) + y0 - cell.top + box.top, int(at.x) + r,
                         int(at.y) + y1 - cell.top + box.top);
        };
        out->body = onScreen(left, top, right, bottom + 1);
        out->face = onScreen(faceLeft, top, faceRight, shoulders);
        return true;
    }

private:
    struct TSheet {
        unsigned char* pixels = nullptr;
        int side = 0;
    };
    TSheet const* Sheet(std::string const& file) {
        auto found = mSheets.find(file);
        if (found == mSheets.end()) {
            TSheet sheet;
            int width = 0, height = 0, alpha = 0;
            // "::" names a file by its own path.
            if (!EzPngLoadImage(("::" + file).c_str(), &sheet.pixels, &width, &height, &sheet.side,
                                nullptr, &alpha)) {
                return nullptr;
            }
            found = mSheets.emplace(file, sheet).first;
        }
        return &found->second;
    }
    std::map<std::string, TSheet> mSheets;
};

bool Overlap(TRect const& a, TRect const& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Text(TRect const& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// The five heart slots of a party in line, drawn in a row left of its heart spot.
TRect Hearts(TParty* party) {
    int w = int(party->mHeartTextures[0]->GetWidth()), h = int(party->mHeartTextures[0]->GetHeight());
    TPoint spot = party->mState.mHeartSpot;
    return TRect(spot.x - 4 * w - w / 2, spot.y - h / 2, spot.x + w - w / 2, spot.y + h - h / 2);
}

// The first parties of a late career level, where parties of six come, waiting at once: every
// face and every row of hearts shows, the line stays on the floor, below the HUD and clear of
// the tables.
TEST_F(Play, FivePartiesInLineShowEveryFaceAndEveryRowOfHearts) {
    Start(5);
    TGame* game = mGame;
    TGameData* world = World();
    while (world->mLine.size() < 5) {
        ASSERT_TRUE(world->mLevelManager->UpdateQueue(60.0f, &world->mParties, &world->mLine));
        world->AdjustQueue();
    }
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    Picture("waiting_line.png");

    std::vector<TParty*> line(world->mLine.begin(), world->mLine.end());
    size_t biggest = 0;
    for (TParty* party : line) {
        biggest = std::max(biggest, party->mCustomers.size());
    }
    EXPECT_EQ(biggest, 6u) << "the level brings a party of six among its first five";
    TSheets sheets;
    std::vector<std::vector<TFigure>> figures(line.size());
    for (size_t k = 0; k < line.size(); ++k) {
        for (TCustomer* customer : line[k]->mCustomers) {
            TFigure figure;
            ASSERT_TRUE(sheets.Figure(customer, &figure)) << customer->GetArtFolder().c_str();
            figures[k].push_back(figure);
        }
    }
    TWindow* hud = game->GetChildWindow("singlebase", -1);
    ASSERT_NE(hud, nullptr);
    TRect panel;
    hud->GetWindowRect(&panel);
    for (size_t k = 0; k < line.size(); ++k) {
        TRect hearts = Hearts(line[k]);
        std::string party = "party " + std::to_string(k) + " at (" +
                            std::to_string(line[k]->GetLocation().x) + ", " +
                            std::to_string(line[k]->GetLocation().y) + ")";
        std::vector<TRect> drawn(1, hearts);
        for (TFigure const& f : figures[k]) {
            drawn.push_back(f.body);
        }
        for (TRect const& r : drawn) {
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 800 && r.bottom <= 600)
                << party << " leaves the picture: " << Text(r);
            EXPECT_FALSE(Overlap(r, panel)) << party << " is under the HUD: " << Text(r);
            for (TTable* table : world->mTables) {
                EXPECT_FALSE(Overlap(r, table->BoundingBox()))
                    << party << " stands in table " << table->GetTableNumber() << " "
                    << Text(table->BoundingBox()) << ": " << Text(r);
            }
        }
        if (k + 1 == line.size()) {
            continue;
        }
        // The next party in line: neither party's hearts on the other's faces, and the one
        // drawn later (lower on the floor) covers neither the faces nor the hearts of the other.
        size_t const next = k + 1;
        TRect nextHearts = Hearts(line[next]);
        bool nextInFront = line[next]->GetLocation().y >= line[k]->GetLocation().y;
        std::vector<TFigure> const& front = nextInFront ? figures[next] : figures[k];
        std::vector<TFigure> const& back = nextInFront ? figures[k] : figures[next];
        TRect backHearts = nextInFront ? hearts : nextHearts;
        for (TFigure const& f : figures[next]) {
            EXPECT_FALSE(Overlap(hearts, f.face))
                << party << ": its hearts " << Text(hearts) << " on a face of the next party "
                << Text(f.face);
        }
        for (TFigure const& f : figures[k]) {
            EXPECT_FALSE(Overlap(nextHearts, f.face))
                << party << ": the next party's hearts " << Text(nextHearts) << " on its face "
                << Text(f.face);
        }
        for (TFigure const& over : front) {
            EXPECT_FALSE(Overlap(over.body, backHearts))
                << party << " and the next: a figure " << Text(over.body) << " covers hearts "
                << Text(backHearts);
            for (TFigure const& under : back) {
                EXPECT_FALSE(Overlap(over.body, under.face))
                    << party << " and the next: a figure " << Text(over.body)
                    << " covers a face " << Text(under.face);
            }
        }
    }
}

}  // namespace

namespace {

// The developer keys of a career level in cheat mode: Shift still counts, Control or Alt
// make the key a shortcut of another tool, which changes nothing.
TEST_F(Play, DeveloperKeysIgnoreControlAndAltShortcuts) {
    TPlatform::SetConfig(TPlatform::kCheatMode, "1");
    Start(1);
    Step();
    TGameData* world = World();
    int const goal = world->mLevelManager->GetCurrentGoal();
    int const start = world->mScoreManager->mState.mLevelStartScore[0];
    struct Case {
        char key;
        unsigned modifiers;
        bool ends;
        bool shakes;
    } const cases[] = {
        {'l', TEvent::kControl, false, false},
        {'s', TEvent::kControl, false, false},
        {'L', TEvent::kOption | TEvent::kShift, false, false},
        {'S', TEvent::kControl | TEvent::kShift, false, false},
        {'S', TEvent::kShift, false, true},
        {'L', TEvent::kShift, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(1, c.key) + " " + std::to_string(c.modifiers));
        ASSERT_EQ(world->mGameState, TGame::kStatePlay);
        bool const shaking = world->mState.mShakeEnabled;
        mGame->OnKeyDown(c.key, c.modifiers);
        EXPECT_EQ(world->mState.mShakeEnabled, shaking || c.shakes);
        EXPECT_EQ(world->mScoreManager->mState.mScore[0] == start + goal - 1, c.ends);
        EXPECT_EQ(world->mGameState != TGame::kStatePlay, c.ends);
    }
    TPlatform::SetConfig(TPlatform::kCheatMode, "0");
}

}  // namespace
