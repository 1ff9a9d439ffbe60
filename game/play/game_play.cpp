// The play step: one step of the level's simulation. It plays the due events, lets parties
// arrive, updates the tables and the line, books walk-outs against the stars, decides
// whether the level is over and last advances the game clock by exactly the step's length.
// The order of the sub-steps decides which object sees which state; replays depend on it.
#include <algorithm>
#include <cmath>
#include <list>

#include "base/debug.h"
#include "files/string_table.h"
#include "levels/level_manager.h"
#include "levels/restaurant.h"
#include "levels/restaurant_settings.h"
#include "people/autopilot.h"
#include "people/chef.h"
#include "people/customer_animations.h"
#include "people/fireplace_warmth.h"
#include "people/party.h"
#include "people/phone_staff.h"
#include "people/yoz.h"
#include "people/ram_animation.h"
#include "people/yoz.h"
#include "play/event_logger.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_event.h"
#include "platform/platform.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/bar.h"
#include "stations/bench.h"
#include "stations/dish_cart.h"
#include "stations/drink_station.h"
#include "stations/entertainer.h"
#include "stations/eating_station.h"
#include "stations/fireplace_station.h"
#include "stations/flower_station.h"
#include "stations/food_station.h"
#include "stations/game_lua_api.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "stations/oven.h"
#include "stations/phone_station.h"
#include "stations/podium.h"
#include "stations/shelf_station.h"
#include "stations/table.h"
#include "stations/ticket_station.h"
#include "ui/window_manager.h"

namespace {

constexpr float kCacheClearSeconds = 10.0f;
// A computer opponent starts once a party was seated, or after this much play.
constexpr float kOpponentStartSeconds = 30.0f;
// Two pi, because mLevelProgress is an angle in radians: half of a level gives about 3.14.
constexpr float kFullTurn = 6.2831855f;
// Added for each place in the line, so the first party waves at once, the second after 0.25 s and
// the third after 0.5 s.
constexpr float kWaveDelayStep = 0.25f;
// The short wait before a closed level ends. It applies only when nobody is left and no dirty
// table or carried dishes remain; otherwise mClosingTime decides.
constexpr float kIdleEndSeconds = 1.0f;
constexpr float kBumpCooldownSeconds = 5.0f;

// The profile's play-time entries by kind of play.
enum EPlayActivity {
    // These values index mSessionPlayTime and mTotalPlayTime directly. Renumbering them would
    // credit time to other entries, and a new value needs room in both arrays.
    kActivityCareer = 0,
    kActivityOwnDiner = 1,
    kActivityDownloadedDiner = 2,
    kActivityEndless = 3,
    kActivityExpert = 4,
    kActivityOnline = 5,
    kActivityLocalTutorial = 6,
    kActivityLocalTwoPlayer = 7,
};

// Parties and tables take the tutorial only while it runs (a null one means none runs).
TTutorial* RunningTutorial(TGameData* world) {
    return world->mTutorial.IsActive() ? &world->mTutorial : nullptr;
}

// Without settings this is false, so callers need no null check of their own.
bool Replaying() { return gSettings && gSettings->mReplaying; }

bool Endless() { return gSettings && gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode; }

// Without restaurant settings the maximum is 0, and UpdateLine then updates nobody in the line.
int QueueMaximum() {
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    return places ? places->GetQueueMaximum() : 0;
}

// A null sound is ignored. During a replay the call is silent, while the game logic around it
// still runs in full, so only the audible part differs between the first pass and the replay.
void PlaySound(boost::shared_ptr<TSound> const& sound) {
    if (sound && !Replaying()) {
        sound->Play(false);
    }
}

}  // namespace

// dt is the step in seconds and ms the same step in milliseconds. Timers add dt while the game
// clock adds ms, so the caller must pass matching values or timers and event times drift apart.
// Every path returns 0.
int TGame::UpdatePlay(float dt, unsigned int ms) {
    TGameData* world = mGameData;
    if (!world || !gSettings) {
        return 0;
    }
    // This reference points into the current world. The tutorial step near the end can replace
    // that world, so st must not be used after it.
    TGameData::TGameDataState& st = world->mState;
    // 1. Snapshots, pings and heartbeats: online games only. Replays take snapshots too, so
    //    that those of the abandoned future are replaced as the replay passes their times.
    if (gSettings->MultiPlayerGame(false)) {
        unsigned const clock = gSettings->mGameClock.GetTime();
        // Taken before anything in the step changes, so the snapshot holds the state exactly at
        // the clock's time. The clock must land on a multiple of the period: with steps of 20 ms,
        // a period of 1000 ms would match on every 50th step, while steps that jump over the
        // multiple would take no snapshot.
        if (clock % kSnapshotPeriodMs == 0) {
            mEventManager.RecordSnapshot(world);
        }
        if (TSettings::CheatsEnabled() && !Replaying() && clock % kPingPeriodMs == 0) {
            mEventManager.SendPing(false);
        }
        // A heartbeat is due only when nothing was sent for kHeartbeatMs. The period is added to
        // the send time rather than the send time subtracted from the unsigned clock, where a send
        // time ahead of the clock would wrap to a huge difference.
        if (!Replaying() && mEventManager.mLastSendTime + kHeartbeatMs <= clock) {
            TGameEvent heartbeat;
            heartbeat.mType = TGameEvent::kHeartbeat;
            heartbeat.mTime = clock;
            heartbeat.mPlayer = world->mLocalPlayer;
            heartbeat.mIsLocal = true;
            // The counter is shared by all events. The heartbeat takes the present value and
            // leaves the next one for the event after it.
            heartbeat.mEventNum = TGameEvent::mEventNumCounter++;
            mEventManager.AddEvent(heartbeat, true);
        }
    }
    // 2.
    if (!Replaying()) {
        // The autopilots run before PlayCurrentEvents, so an event they add for the present time
        // can still be played in this step. Both player numbers are range-checked because they
        // index mAutoPilot.
        int const local = world->mLocalPlayer, other = world->mOtherPlayer;
        if (mAutopilot && local >= 0 && local < TGameData::kNumPlayers &&
            world->mAutoPilot[local]) {
            world->mAutoPilot[local]->Update(dt, &mEventManager, world);
        }
        // The test that the other player is not the local one keeps a single autopilot from being
        // updated twice in a step, which would run it at double speed.
        if (world->mLevelManager && world->mLevelManager->GetAIType() != 0 &&
            (st.mOpponentStarted || st.mStateTime > kOpponentStartSeconds) && other >= 0 &&
            other < TGameData::kNumPlayers && other != local && world->mAutoPilot[other]) {
            world->mAutoPilot[other]->Update(dt, &mEventManager, world);
        }
    }
    // 3.
    mEventManager.PlayCurrentEvents(world);
    // 4.
    if (!Replaying()) {
        AddPlayTime(dt);
    }
    // 5.
    st.mCacheClearTimer += dt;
    // The timer restarts from zero instead of keeping the excess, so the interval is slightly
    // longer than the constant. The RAM cache is cleared even when there is no animation manager.
    if (st.mCacheClearTimer > kCacheClearSeconds) {
        if (TCustomerAnimationManager* manager = TCustomerAnimationManager::GetInstance()) {
            manager->ClearFrameTextures();
        }
        TRamAnimation::ClearCache();
        st.mCacheClearTimer = 0;
    }
    // 6.
    UpdateRandomEvents(dt);
    // 7.
    UpdateArrivals(dt);
    // 8.
    for (TYoz* yoz : world->mYoz) {
        // Slots may be null. The tutorial is passed even when it is not running, unlike the calls
        // that go through RunningTutorial, so the callee must cope with an inactive one.
        if (yoz) {
            yoz->Update(dt, &world->mStations, &world->mEatingStations, world->mScoreManager,
                        &world->mTutorial);
        }
    }
    // 9. Bump chatter: both idle at the same station.
    TYoz* first = world->mYoz[0];
    // Both slots are read by index, so mYoz needs at least two entries; a game with one player has
    // to leave a null in the unused slot.
    TYoz* second = world->mYoz[1];
    if (first && second) {
        // Station -1 is excluded because two players who are both at no station would otherwise
        // count as standing together.
        if (first->GetDestinations().empty() && second->GetDestinations().empty() &&
            first->mState.mCurrentStation != -1 &&
            first->mState.mCurrentStation == second->mState.mCurrentStation &&
            st.mBumpCooldown <= 0) {
            // Two numbers are drawn from the shared generator, first for the speaker and then for
            // the line. They are drawn during replays as well; skipping them there would shift
            // every later random result and let the replay diverge.
            TYoz* speaker = (gSettings->mRandom.Rand32() & 1) ? second : first;
            char key[] = "bump1a";
            // Index 5 is the last letter of the key. The remainder is 0, 1 or 2, giving bump1a,
            // bump1b or bump1c.
            key[5] = char('a' + gSettings->mRandom.Rand32() % 3);
            TPlatform* platform = TPlatform::GetInstance();
            TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
            speaker->TriggerSpeech(strings ? strings->GetString(key, 0, nullptr) : str(key));
            st.mBumpCooldown = kBumpCooldownSeconds;
        }
        // This also runs in the step that set the cooldown: with dt of 0.05 it goes from 5.0 to
        // 4.95 at once. It keeps counting when the two have parted, so meeting again soon does not
        // restart the chatter.
        if (st.mBumpCooldown > 0) {
            st.mBumpCooldown -= dt;
        }
    }
    // 10. Staff and kitchen: the bus boy, the entertainer, the hostess, the drink server;
    //     then the oven, then the food stations.
    if (world->mBusBoy) {
        world->mBusBoy->Update(dt, &world->mEatingStations, world->mDishCart);
    }
    if (world->mEntertainer) {
        world->mEntertainer->Update(dt);
    }
    if (world->mHostess) {
        world->mHostess->Update(dt);
    }
    if (world->mDrinkServer) {
        world->mDrinkServer->Update(dt, &world->mEatingStations);
    }
    if (world->mOven) {
        // The oven works on the food stations before they update themselves below, so they see
        // what it did to them in the same step.
        world->mOven->Update(dt, world->mFoodStations, RunningTutorial(world));
    }
    for (TFoodStation* station : world->mFoodStations) {
        station->Update(dt);
    }
    // 11.
    bool walkedOut = UpdateTableParties(dt);
    // 12. The scene and the stations; the fireplace comes after the dish cart with its class;
    //     the podium follows. The chef goes last.
    if (world->mRestaurant) {
        world->mRestaurant->Update(dt);
    }
    if (world->mDrinkStation) {
        world->mDrinkStation->Update(dt, RunningTutorial(world));
    }
    bool const zoned = world->mLevelManager && world->mLevelManager->GetTableType() != 0;
    if (world->mDessertStation) {
        world->mDessertStation->Update(dt, &world->mEatingStations, world->mYoz, zoned,
                                       world->mLocalPlayer);
    }
    if (world->mSnackStation) {
        world->mSnackStation->Update(dt, &world->mEatingStations, world->mYoz, zoned,
                                     world->mLocalPlayer);
    }
    if (world->mFlowerStation) {
        // Parties can still come while the restaurant is open or someone waits in line.
        bool open = !(world->mLevelManager && world->mLevelManager->IsClosed()) ||
                    !world->mLine.empty();
        world->mFlowerStation->Update(dt, &world->mEatingStations, world->mYoz, zoned,
                                      world->mLocalPlayer, open);
    }
    if (world->mHighChairStation) {
        world->mHighChairStation->Update(dt, &world->mEatingStations, world->mYoz, zoned,
                                         world->mLocalPlayer);
    }
    if (world->mMopStation) {
        world->mMopStation->Update(dt, &world->mEatingStations, world->mYoz, zoned,
                                   world->mLocalPlayer);
    }
    if (world->mPhoneStation) {
        world->mPhoneStation->Update(world->mYoz, dt);
    }
    if (world->mTicketStation) {
        world->mTicketStation->Update(dt, world->mYoz, world->mLocalPlayer);
    }
    if (world->mDishCart) {
        world->mDishCart->Update(dt, world->mYoz, world->mLocalPlayer);
    }
    if (world->mFireplaceStation) {
        world->mFireplaceStation->Update(dt, RunningTutorial(world));
        // The returned object now belongs to mInteractions, whose loop further down deletes it
        // when its Update returns false. It gets its first update there in this same step.
        if (TFireplaceWarmth* warmth = world->mFireplaceStation->OrphanWarmthInteraction()) {
            world->mInteractions.push_back(warmth);
        }
    }
    // The parties that gained hearts wave.
    if (world->mPodium && world->mPodium->Update(dt, &world->mLine)) {
        StartWave(world->mPodium->PartiesToBoost());
    }
    if (world->mChef) {
        world->mChef->Update(dt, world->mOven);
    }
    // 13.
    walkedOut = UpdateLine(dt) || walkedOut;
    // 14.
    if (walkedOut) {
        // One adjustment covers all walk-outs from tables and line. It waits until both loops are
        // done, so the line is not rearranged while UpdateLine walks through it.
        world->AdjustQueue();
    }
    // 15.
    AdvanceGameState(dt);
    // 16.
    if (world->mScoreManager) {
        // The scores are updated after the end-of-level test, so that test sees the score manager
        // as it stood before this update.
        world->mScoreManager->Update(dt);
    }
    // 17.
    st.mStateTime += dt;
    // 18. A level that ended in this step has already left play, which restarted the state
    //     time: the clock keeps the ended level's angle behind the level-over card.
    TLevelManager* levels = st.mLevelEnded ? nullptr : world->mLevelManager;
    if (levels) {
        // A timed level shows its share of time: 60 s into a level of 240 s gives a quarter turn,
        // about 1.57. The minimum holds the hand at one full turn when play runs over the length.
        float length = levels->mState.mTotalTime;
        if (length > 0) {
            st.mLevelProgress = kFullTurn * std::min(1.0f, st.mStateTime / length);
        } else if (gSettings->MultiPlayerGame(true) && gSettings->mMultiplayerMode == 1 &&
                   levels->NumPartiesInLevel() > 0) {
            st.mLevelProgress =
                kFullTurn * std::min(1.0f, float(levels->mState.mPartiesCreated) /
                                               float(levels->NumPartiesInLevel()));
        }
    }
    // 19. to 21.
    UpdateNoticeTimers(dt);
    // 22.
    for (auto it = world->mInteractions.begin(); it != world->mInteractions.end();) {
        // A true result keeps the interaction. Otherwise it is deleted and erase supplies the next
        // position, so the iterator is advanced in only one of the two branches.
        if ((*it)->Update(dt, world->mEatingStations, world->mScoreManager, world)) {
            ++it;
        } else {
            delete *it;
            it = world->mInteractions.erase(it);
        }
    }
    // 23.
    bool merged = false;
    for (TBar* bar : world->mBars) {
        // The call stands before the || so that each bar merges; the other way round, the first
        // success would skip the remaining bars.
        merged = bar->MergeStations() || merged;
    }
    if (merged) {
        // Merging changes which stations exist, so the list is rebuilt first and visits to
        // stations no longer in it are dropped afterwards.
        world->BuildStationList();
        world->DropVisitsToGoneStations();
    }
    // 24.
    world->CheckForEmptyJoinedTables();
    // 25.
    bool tutorialWasActive = world->mTutorial.IsActive();
    world->mTutorial.Update(dt);
    if (tutorialWasActive && !world->mTutorial.IsActive() && Endless()) {
        DoSkipTutorial();
    }
    // DoSkipTutorial may have built a new world.
    world = mGameData;
    if (!world) {
        return 0;
    }
    // 26.
    DeleteGoneParties();
    // 27.
    if (!Replaying()) {
        // Written through the world that was just read again, not through st, which may refer to
        // the replaced one.
        world->mState.mPlayTime += dt;
    }
    // 28. The only place the game clock moves.
    gSettings->mGameClock.SetTime(gSettings->mGameClock.GetTime() + ms);
    // 29.
    if (TGameLuaAPI* api = TGameLuaAPI::GetInstance()) {
        // Scripts run after the clock has moved, so they see the time at the step's end, while all
        // the work above saw the time at its start.
        api->Update(ms);
    }
    // A replay's steps are flushed together, at the end of the frame step.
    if (TEventLogger* log = TEventLogger::GetInstance(); log && !Replaying()) {
        log->FlushLines();
    }
    return 0;
}

// The order of the tests settles overlaps: an online endless game counts as online, and a local
// two-player one as local. A level mode that matches none leaves the activity at -1 and adds
// nothing. mGameData is used unchecked, so the call has to come after UpdatePlay's null test.
void TGame::AddPlayTime(float dt) {
    TSettings* s = gSettings;
    int activity = -1;
    if (s->MultiPlayerGame(false)) {
        activity = kActivityOnline;
    } else if (s->MultiPlayerGame(true)) {
        activity = mGameData->mTutorial.IsActive() ? kActivityLocalTutorial
                                                   : kActivityLocalTwoPlayer;
    } else if (Endless()) {
        if (s->GetCurrentRestaurantName() == str(TSettings::kMyDinerName)) {
            activity = s->IsUGCDiner() ? kActivityDownloadedDiner : kActivityOwnDiner;
        } else {
            activity = kActivityEndless;
        }
    } else if (s->GetLevelMode() == 0) {
        activity = kActivityCareer;
    } else if (s->GetLevelMode() == 1) {
        activity = kActivityExpert;
    }
    if (activity >= 0) {
        s->mSessionPlayTime[activity] += dt;
        s->mTotalPlayTime[activity] += dt;
    }
}

void TGame::UpdateArrivals(float dt) {
    TGameData* world = mGameData;
    TLevelManager* levels = world->mLevelManager;
    if (!levels) {
        return;
    }
    if (gSettings->MultiPlayerGame(true) && world->mTutorial.IsActive()) {
        // The wait for an arrival passes within one step; it also ends once the level can
        // bring nobody more, so a closed or exhausted schedule never holds the step.
        while (world->mTutorial.AllowQueueUpdate()) {
            if (levels->IsClosed() ||
                int(levels->mState.mPartiesCreated) >= levels->NumPartiesInLevel()) {
                break;
            }
            if (levels->UpdateQueue(dt, &world->mParties, &world->mLine)) {
                world->mTutorial.AdvanceState(kTutorialTwoPlayerArrival, -1);
                world->AdjustQueue();
            }
        }
        return;
    }
    // True means that a party has arrived. The tutorial hears of it first, then the line is
    // rearranged to take the newcomer in.
    if (levels->UpdateQueue(dt, &world->mParties, &world->mLine)) {
        world->mTutorial.AdvanceState(kTutorialPartyArrived, -1);
        world->AdjustQueue();
    }
}

// A single countdown serves every stage in turn: the wait for an event, the event animation, then
// the shake. The flags mEventAnimPlaying and mShaking tell which stage has just run out; with
// neither set, a new event begins. Closing the restaurant freezes the countdown and the stage.
void TGame::UpdateRandomEvents(float dt) {
    TGameData* world = mGameData;
    TGameData::TGameDataState& st = world->mState;
    if (!st.mShakeEnabled || (world->mLevelManager && world->mLevelManager->IsClosed())) {
        return;
    }
    st.mShakeCountdown -= dt;
    // Exactly zero still waits; the stage ends in the first step that goes below it.
    if (st.mShakeCountdown >= 0) {
        return;
    }
    TRestaurant* scene = world->mRestaurant;
    // 1. The event animation has played: the shake follows.
    if (st.mEventAnimPlaying) {
        if (scene) {
            PlaySound(scene->mEventAnimation.mSound);
        }
        StartShake();
        st.mEventAnimPlaying = false;
        return;
    }
    // 2. The shake has run its length: spills.
    if (st.mShaking) {
        st.mShaking = false;
        // The next wait begins when the shake ends, so the frequency does not include the length
        // of the shake.
        st.mShakeCountdown = st.mShakeFreq;
        if (world->mLevelManager && world->mLevelManager->mHasMopStation) {
            for (TTable* table : world->mTables) {
                // Clean empty tables and tables already spilled are passed over without drawing a
                // number. The draws therefore depend on the tables' state and order, and both must
                // match for a replay to spill the same tables.
                if (!table->mState.mSpilled && (table->mParty || table->mState.mDirty)) {
                    unsigned roll = gSettings->mRandom.Rand32() % 100;
                    // The roll is 0 to 99, so mShakeSpill works as a percentage: 25 spills on
                    // rolls 0 to 24, 0 never spills and 100 spills each time.
                    if (st.mShakeSpill > float(roll)) {
                        table->DoSpill();
                    }
                }
            }
        }
        return;
    }
    // 3. A noise event.
    std::list<TNoiseGenerator> generators;
    if (TRestaurantSettings* places = TRestaurantSettings::GetInstance()) {
        places->GetNoiseGeneratorInfo(generators);
    }
    if (!generators.empty()) {
        st.mShakeCountdown = st.mShakeFreq;
        bool shake = false;
        for (TNoiseGenerator const& generator : generators) {
            // The list owns the new object and deletes it once its Update returns false.
            world->mInteractions.push_back(
                new TSpeakerNoise(generator.mPosition, generator.mRange, generator.mDirection));
            // Not while a rollback replays the level: the drum sounded in the first run.
            if (generator.mSound.length() > 0) {
                PlaySound(TSound::Get(generator.mSound, true, 1000));
            }
            // One generator that shakes is enough. If none does, the event is noise alone and the
            // method returns with the next wait already set.
            shake = shake || generator.mShake;
        }
        if (!shake) {
            return;
        }
    }
    boost::shared_ptr<TRamAnimation> sprite = scene ? scene->GetEventSprite() : nullptr;
    if (sprite) {
        sprite->Play(str("DoEvent"));
        st.mEventAnimPlaying = true;
        // This replaces the wait set above with the animation's length, after which the first case
        // starts the shake.
        st.mShakeCountdown = scene->GetEventTime();
    } else {
        StartShake();
    }
}

// Returns whether some party walked out, so that the caller can adjust the line. A station's
// Update reports 1 or 2 when its party leaves the table; only 2 is the angry departure that costs
// a star and cancels the orders.
bool TGame::UpdateTableParties(float dt) {
    TGameData* world = mGameData;
    TLevelManager* levels = world->mLevelManager;
    bool mop = levels && levels->mHasMopStation;
    bool dessert = levels && levels->mHasDessertStation;
    int penalty = levels ? levels->mState.mLeavePenalty : 0;
    bool walkedOut = false;
    bool barsMerge = false;
    bool redrag = false;
    // The room of the last step's list is taken, and given back at the end.
    std::vector<TEatingStation*> stations;
    // Swapping reuses the memory of the last step instead of allocating anew. The loop runs over a
    // copy of the list, so changes to mEatingStations during it cannot invalidate the iteration.
    stations.swap(mStationsThisStep);
    stations.assign(world->mEatingStations.begin(), world->mEatingStations.end());
    for (TEatingStation* station : stations) {
        // Kept from before the update, so PartyLeftTable gets the party that sat here when the
        // step began, whatever Update does to the station's own pointer.
        TParty* party = station->mParty;
        int result = station->Update(dt, world->mEatingStations, world->mYoz,
                                     &world->mFoodStations, world->mScoreManager,
                                     RunningTutorial(world), &world->mInteractions, mop, dessert,
                                     penalty, world->mLocalPlayer);
        // Read before the party leaves the table, which may end it.
        str const type = result == 2 && party ? party->mType.graphicType : str();
        if (result == 1 || result == 2) {
            world->PartyLeftTable(party, station);
        }
        if (result == 2) {
            RecordPartyType(type);
            // The dish of a party that left angry is not served any more.
            int table = station->GetTableNumber();
            // Food that is already on a station and an order still in the oven are separate, so
            // both are cancelled by table number.
            for (TFoodStation* food : world->mFoodStations) {
                if (food->IsActive() && food->GetTable() == table) {
                    food->CancelOrder();
                    break;
                }
            }
            if (world->mOven) {
                world->mOven->CancelOrder(table);
            }
            StarRule();
            // A party held over the same bar is taken off it: its stations are about to merge.
            for (TBar* bar : world->mBars) {
                if (bar->IsBarStation(station) && world->mMouseMode == 1 && world->mHeldParty &&
                    bar->IsBarStation(world->mTryoutTable)) {
                    // The try-out table is compared before this call because the call ends the
                    // try-out. The held party is then placed at the mouse less the grab offset, so
                    // it stays where it was gripped: mouse at 300, 200 with offset 10, 20 gives
                    // 290, 180.
                    world->StopTryingOutParty();
                    world->mHeldParty->SetInLine(
                        TPoint(world->mMousePoint.x - world->mGrabOffset.x,
                               world->mMousePoint.y - world->mGrabOffset.y),
                        true);
                    redrag = true;
                }
                // Set for an angry departure from a table as well, as long as a bar exists. That
                // also guarantees that mBars is not empty when front() is called below.
                barsMerge = true;
            }
            walkedOut = true;
        }
    }
    stations.swap(mStationsThisStep);
    if (barsMerge && world->mBars.front()->MergeStations()) {
        world->BuildStationList();
        world->DropVisitsToGoneStations();
    }
    // The mouse move is repeated only now, after merging and rebuilding, so that the held party is
    // tried against the stations that really exist.
    if (redrag) {
        OnMouseMove(world->mMousePoint);
    }
    return walkedOut;
}

// Updates the waiting parties from the front and removes those whose patience ended. The count
// goes up for each party visited, including one that leaves: with a maximum of 8, the ninth party
// is not updated until the next step even if the third walks out.
bool TGame::UpdateLine(float dt) {
    TGameData* world = mGameData;
    TLevelManager* levels = world->mLevelManager;
    bool dessert = levels && levels->mHasDessertStation;
    int const maximum = QueueMaximum();
    bool walkedOut = false;
    int n = 0;
    for (auto it = world->mLine.begin(); it != world->mLine.end() && n < maximum; ++n) {
        TParty* party = *it;
        // The next party is taken first, so that this one can leave the line.
        auto next = std::next(it);
        if (!party->Update(dt, nullptr, world->mEatingStations, world->mScoreManager,
                           RunningTutorial(world), world->mInteractions, false, dessert)) {
            RecordPartyType(party->mType.graphicType);
            if (party->mState.mOnBench && world->mBench) {
                world->mBench->mOccupied = false;
            }
            party->SetVisible(false);
            if (world->mScoreManager && levels) {
                // The cast drops the fraction: a penalty of 25 with a multiplier of 1.5 is 37.5
                // and costs 37.
                int amount = int(float(levels->mState.mLeavePenalty) *
                                 party->mType.leavePenaltyMultiplier);
                TPoint at = party->GetLocation();
                world->mScoreManager->Penalize(-1, amount, float(at.x), float(at.y));
            }
            PlaySound(mWalkOutSound);
            StarRule();
            // A party can walk out while it is being dragged. The drag then ends completely, so
            // that neither the held pointer nor the mouse listener goes on acting for a party that
            // has left the line.
            if (party == world->mHeldParty) {
                world->mHeldParty = nullptr;
                world->mMouseMode = 0;
                if (TWindowManager* manager = TWindowManager::GetInstance()) {
                    manager->RemoveMouseListener(this);
                }
                world->StopTryingOutParty();
            }
            // Only the pointer leaves the list. The party itself is still read just below, and
            // DeleteGoneParties runs later in the step.
            world->mLine.erase(it);
            for (TEatingStation* station : world->mEatingStations) {
                // A reservation counts as used when its party walks out, just as the table it
                // names would otherwise wait for somebody who has gone.
                if (station->GetTableNumber() == party->mState.mReservation) {
                    station->mState.mReservationsUsed += 1;
                }
            }
            walkedOut = true;
        }
        it = next;
    }
    return walkedOut;
}

// Called once for each party that walks out. The stars stop at 0: going from 3 to 2 lets play
// continue, from 1 to 0 ends the level. Game modes without stars are not affected.
void TGame::StarRule() {
    TGameData* world = mGameData;
    if (!UseStars()) {
        return;
    }
    world->mState.mStars = std::max(0, world->mState.mStars - 1);
    if (world->mState.mStars < 1) {
        // Set before the state changes, so that UpdatePlay leaves the progress angle alone and
        // AdvanceGameState does not end the level a second time.
        world->mState.mLevelEnded = true;
        if (gSettings->MultiPlayerGame(false)) {
            // Both sides end at the same game time: the partner plays up to here first.
            StartWaitForLag();
        } else {
            EnterGameOverText();
        }
    }
}

// Each timer holds how long its condition has lasted without a break and falls back to zero when
// it fails. Slot 0 is the goal, slot 1 the expert score and slot 2 the last star.
void TGame::UpdateNoticeTimers(float dt) {
    TGameData* world = mGameData;
    TLevelManager* levels = world->mLevelManager;
    float* timers = world->mState.mNoticeTimers;
    bool opponent = levels && levels->GetAIType() != 0;
    // 19. The goal timer.
    if (!opponent && levels && world->mScoreManager &&
        world->mScoreManager->GetScore(0) - world->mScoreManager->mState.mLevelStartScore[0] >=
            levels->GetCurrentGoal()) {
        timers[0] += dt;
    } else {
        timers[0] = 0;
    }
    // 20. The expert timer.
    if (ReachedLevelExpert()) {
        timers[1] += dt;
    } else if (!opponent) {
        timers[1] = 0;
    }
    // 21. The last-star timer.
    if (Endless()) {
        // Other modes leave this timer untouched. In endless play, losing the last star or
        // regaining a second one clears it.
        if (world->mState.mStars == 1) {
            timers[2] += dt;
        } else {
            timers[2] = 0;
        }
    }
}

// Handles endless goals first, then the closing of a level. It runs before the state time is
// advanced and may leave play, which is why UpdatePlay checks mLevelEnded afterwards.
void TGame::AdvanceGameState(float dt) {
    TGameData* world = mGameData;
    TLevelManager* levels = world ? world->mLevelManager : nullptr;
    if (!levels || !gSettings) {
        return;
    }
    TGameData::TGameDataState& st = world->mState;
    // 1. Endless goal sections.
    if (Endless() && world->mScoreManager) {
        // Both players' full scores count together here, without subtracting a starting score as
        // the goal timer does.
        if (world->mScoreManager->GetScore(0) + world->mScoreManager->GetScore(1) >=
            levels->GetCurrentGoal()) {
            levels->GoalReached();
            if (!gSettings->MultiPlayerGame(true) &&
                (mUpgrades.UpgradeAvailable(this) || levels->TableUpgradeAvailable())) {
                if (TWindow* upgrade = GetChildWindow("upgrade", -1)) {
                    // The flag is added to the existing ones, so the window's other settings
                    // survive.
                    upgrade->SetFlags(upgrade->GetFlags() | TWindow::kWindowEnabled);
                }
            }
        }
    }
    // 2.
    if (UseStars()) {
        return;
    }
    // 3.
    if (!levels->IsClosed()) {
        st.mClosingIdleTime = 0;
        return;
    }
    // 4. The closed sign slides to its end.
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    float endX = 0, speed = 0;
    TVec2 signStart;
    if (places) {
        signStart = places->GetLocation(TRestaurantSettings::kClosedSign, 0);
        places->GetClosedSignEnding(endX, speed);
    }
    if (st.mClosedSignPos.x != endX) {
        // The direction comes from the sign's start, not its present place. With start 900, end
        // 400 and speed 200, a step of 0.05 s moves it 10 to the left; from 405 it would reach 395
        // and is set to exactly 400. The equality test then fails from the next step on, so the
        // closing sound plays once.
        float direction = signStart.x > endX ? -1.0f : 1.0f;
        st.mClosedSignPos.x += direction * dt * speed;
        if ((direction < 0 && st.mClosedSignPos.x <= endX) ||
            (direction > 0 && st.mClosedSignPos.x >= endX)) {
            st.mClosedSignPos.x = endX;
            PlaySound(mClosingTimeSound);
        }
    }
    // 5. The busy test.
    bool busy = !world->mLine.empty();
    for (TEatingStation* station : world->mEatingStations) {
        // A party merely held over a table counts as present, so the level cannot end under the
        // player's hand.
        if (station->mParty || station->mTryOutParty) {
            busy = true;
        }
    }
    if (busy) {
        st.mClosingIdleTime = 0;
    } else {
        // Dirt does not restart the idle time, it only sets busy again. With a dirty table left
        // the level waits for mClosingTime; with everything cleared it ends after just over one
        // second.
        st.mClosingIdleTime += dt;
        for (TEatingStation* station : world->mEatingStations) {
            if (station->mState.mDirty) {
                busy = true;
            }
        }
        for (TYoz* yoz : world->mYoz) {
            if (yoz && yoz->CarryingItem(kCarryDishes, -1)) {
                busy = true;
            }
        }
    }
    // 6.
    if (world->mTutorial.IsActive() && !world->mTutorial.AllowAction(kTutorialLevelMayEnd, -1)) {
        return;
    }
    // 7.
    if (st.mClosingIdleTime > st.mClosingTime ||
        (!busy && st.mClosingIdleTime > kIdleEndSeconds)) {
        // The end is entered once. Online play waits for the partner, local two-player play goes
        // to game over and single play to level over.
        if (st.mLevelEnded) {
            return;
        }
        st.mLevelEnded = true;
        if (gSettings->MultiPlayerGame(false)) {
            StartWaitForLag();
        } else if (gSettings->MultiPlayerGame(true)) {
            EnterGameOver();
        } else {
            EnterLevelOver();
        }
    }
}

void TGame::StartWave(int count) {
    TGameData* world = mGameData;
    if (!world) {
        return;
    }
    float delay = 0;
    int n = 0;
    for (TParty* party : world->mLine) {
        if (n >= count) {
            break;
        }
        if (party != world->mHeldParty) {
            party->StartWave(delay);
        }
        delay += kWaveDelayStep;
        ++n;
    }
}

void TGame::DoStartDirty() {
    TGameData* world = mGameData;
    TLevelManager* levels = world ? world->mLevelManager : nullptr;
    if (!levels || !levels->GetStartDirty()) {
        return;
    }
    // The stations of the bars are not reached through mTables, so they get the same treatment in
    // a second loop.
    bool mop = levels->mHasMopStation;
    for (TTable* table : world->mTables) {
        table->MakeDirty(mop);
    }
    for (TBar* bar : world->mBars) {
        for (TEatingStation* station : bar->mStations) {
            station->MakeDirty(mop);
        }
    }
}

void TGame::EnableOven(float cookTime) {
    TGameData* world = mGameData;
    if (!world || !world->mOven) {
        return;
    }
    // The cook time has to be set first, because the chef's speed is taken from the oven's
    // resulting speed factor.
    world->mOven->SetCookTime(cookTime);
    if (world->mChef) {
        world->mChef->ChangeSpeed(world->mOven->GetSpeedFactor());
    }
}

void TGame::EnableBench(float value, bool luxury) {
    TGameData* world = mGameData;
    if (!world || !world->mBench) {
        return;
    }
    // The value is the patience factor of those on the bench; the heart boost stays the
    // level's.
    world->mBench->mPatience = value;
    world->mBench->Enable(true, luxury);
}

void TGame::EnableDrinkStation(float refreshTime, int moodPoints) {
    TGameData* world = mGameData;
    // Like the other Enable methods, this does nothing when the world or the station is absent, so
    // callers need not know what the level contains.
    if (world && world->mDrinkStation) {
        world->mDrinkStation->SwitchOn(refreshTime, moodPoints);
    }
}

void TGame::EnableStereo(int kind, float interval) {
    TGameData* world = mGameData;
    if (world && world->mEntertainer) {
        world->mEntertainer->EnableEntertainer(kind, interval);
    }
}

void TGame::EnablePodium(float chargeTime, float activeTime, float delayTime, int moodBoost,
                         int partiesToBoost) {
    TGameData* world = mGameData;
    if (world && world->mPodium) {
        world->mPodium->Setup(chargeTime, activeTime, delayTime, moodBoost, partiesToBoost);
    }
}

void TGame::EnableMaitreD(float factor) {
    TGameData* world = mGameData;
    if (!world) {
        return;
    }
    // Parties already waiting get the factor at once, and the level manager's own value is set
    // besides. Parties no longer in the line keep the factor they had.
    for (TParty* party : world->mLine) {
        party->mState.mLineFactor = factor;
    }
    if (world->mLevelManager) {
        world->mLevelManager->mState.mLineFactor = factor;
    }
}
