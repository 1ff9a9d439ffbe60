/*
 * Runs one group of restaurant guests from the waiting line through ordering, eating, paying and
 * leaving. SetState enters a state and works out its length and any requests within it. Update
 * then advances the clocks once per step and hands over to StateTiming, which picks the next state
 * when time runs out. Short reactions such as drinking or flirting run as a numbered substate that
 * holds the state clock still. Hearts go up through HeartBoost and down through LoseHeart, and
 * when Update returns false the party is finished. Nearly all changing data sits in mState, so a
 * snapshot is that record followed by those of the customers and heart flips.
 */
#include "people/party.h"

#include <algorithm>
#include <cmath>

#include "base/debug.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "lua/script.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "people/customer.h"
#include "play/score_manager.h"
#include "play/tutorial.h"
#include "profile/settings.h"
#include "sound/sound.h"

namespace {

// Order matters: DrawHearts uses index 0 for a full heart, 1 for a half heart and 2 for an empty
// one.
char const* const kHeartTextures[3] = {"accessories/heart1", "accessories/heart2",
                                       "accessories/heart3"};

// Indexed by ESound, both when loading and in PlaySound, so the entries must stay in the enum's
// order.
char const* const kSoundNames[TParty::kNumSounds] = {"audio/sfx/sfx_gain_heart_1.ogg",
                                                     "audio/sfx/cellphone_noise_1.ogg",
                                                     "audio/sfx/cellphone_noise_2.ogg",
                                                     "audio/sfx/teen_talking.ogg",
                                                     "audio/sfx/baby_cry.ogg",
                                                     "audio/sfx/bothsmooching1.ogg",
                                                     "audio/sfx/sfx_menu_down.ogg",
                                                     "audio/sfx/tip_1.ogg",
                                                     "audio/sfx/tip_2.ogg",
                                                     "audio/sfx/tip_3.ogg",
                                                     "audio/sfx/starstruck.ogg"};

char const* const kHeartBoostEffect = "fx/heartboost.lua";

bool Replaying() { return gSettings && gSettings->mReplaying; }

TClock* GameClock() { return gSettings ? &gSettings->mGameClock : nullptr; }

// The draw list's order: by y truncated toward zero.
bool SCustomerSort(TCustomer* a, TCustomer* b) {
    return int32_t(a->GetPosition().y) < int32_t(b->GetPosition().y);
}

// An out-of-range state yields an all-zero entry that is not a wait state, so callers can read the
// result without checking the index themselves.
TCustomerStateTime const& Entry(TCustomerDef const& type, int state) {
    static TCustomerStateTime const kNone = {false, 0, 0, 0};
    if (state < 0 || state >= kNumCustomerStates) {
        return kNone;
    }
    return type.stateTimes[state];
}

}  // namespace

// Seconds each substate lasts, indexed by mSubstate; slot 0 means no substate. As used below, 1 is
// drinking, 2 smooching, 3 posing for a photo, 4 star-struck, 5 flirting and 6 shooting stars. 7
// and 8 are the chained forms of 5 and 6 and have the same lengths.
float const TParty::kSubstateLength[9] = {0, 0.75f, 2.25f, 1.5f, 1.25f, 1.25f, 0.72f, 1.25f, 0.72f};

// Heart flips.

THeartFlip::THeartFlip() {
    mSprite = TAnimatedSprite::Create(0);
    mSprite->SetClock(GameClock());
    boost::shared_ptr<TAnimatedTexture> coin = TAnimatedTexture::Get("ui/coinflip.anm", "", "");
    if (coin) {
        mSprite->SetTexture(coin);
    }
}

bool THeartFlip::IsPlaying() { return mState.mPlaying; }

// A flip moves from waiting to playing to done, and mTime is reused: it first counts the delay,
// then restarts from zero for the one-second hop.
void THeartFlip::Update(float seconds) {
    THeartFlipState& s = mState;
    if (s.mPlaying) {
        s.mTime += seconds;
        if (s.mTime < 0.5f) {
            // Rises quickly and then slows: at 0.125 s the offset is sqrt(0.25) * 40 = 20 pixels,
            // and at 0.5 s it reaches the full 40.
            s.mY = s.mHomeY - std::sqrt(2 * s.mTime) * 40;
        } else if (s.mTime < 1.0f) {
            // Falls back with growing speed: at 0.75 s e is 0.5, so the coin is still (1 - 0.25) *
            // 40 = 30 pixels up, and it is home again at 1 s.
            float e = 2 * (s.mTime - 0.5f);
            s.mY = s.mHomeY - (1 - e * e) * 40;
        } else {
            mSprite->Stop();
            s.mPlaying = false;
            // DrawHearts skips a done flip, so the heart in that slot stays gone once its coin has
            // landed.
            s.mDone = true;
        }
    } else if (s.mWaiting) {
        s.mTime += seconds;
        if (s.mTime >= s.mDelay) {
            s.mWaiting = false;
            mSprite->Play("DoAnim");
            s.mPlaying = true;
            s.mTime = 0;
        }
    }
}

bool THeartFlip::RestoreState(TStateCursor& at) {
    THeartFlipState const* saved = at.ReadOne<THeartFlipState>();
    if (!saved) {
        return false;
    }
    // The sprite is started or stopped just when the playing flag changes, so restoring over a
    // flip that is already running does not restart its animation.
    bool was = mState.mPlaying;
    mState = *saved;
    if (mState.mPlaying && !was) {
        mSprite->Play("DoAnim");
    } else if (!mState.mPlaying && was) {
        mSprite->Stop();
    }
    return true;
}

// Construction.

TParty::TParty(unsigned short id, int count, eCustomerColors* colours, TCustomerDef& type,
               int snackChance, int reservation)
    : mHeartFlips(nullptr), mHeartBoost(nullptr), mType(type) {
    mState.mId = id;
    mState.mSnackChance = snackChance;
    mState.mReservation = reservation;

    // A missing colour array is treated like an empty party, because the loop below reads
    // colours[i] for each customer.
    if (count <= 0 || !colours) {
        WriteDbg("Party %u: no customers were given", unsigned(id));
        count = 0;
    }
    str outfit = TRestaurantSettings::GetInstance()->GetCustomerOutfit();
    TCustomer* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        // A seventh or eighth customer wears the last slot.
        char const* graphic = mType.graphicOverride[std::min(i, TCustomerDef::kNumOverrides - 1)];
        TCustomer* customer = new TCustomer(colours[i], outfit, str(graphic), mState.mHearts);
        // Lovebirds are linked in pairs: each odd-numbered customer follows the one created just
        // before, so 1 follows 0 and 3 follows 2.
        if ((i & 1) && previous && str(graphic).find(str("lovebird")) >= 0) {
            customer->mLeader = previous;
            previous->mFollower = customer;
            mState.mHandHolders = true;
        }
        // Adding at the front leaves mCustomers in reverse order of creation. Code that walks it
        // with rbegin therefore meets the first-created customer first.
        mCustomers.push_front(customer);
        previous = customer;
    }
    // The hand-holding flag, which widens the spacing in SetInLine, is kept just for a party of
    // two; the leader and follower links remain.
    if (count > 2) {
        mState.mHandHolders = false;
    }
    CreateDrawList();

    for (int i = 0; i < 3; ++i) {
        mHeartTextures[i] = TTexture::Get(kHeartTextures[i], 0);
    }
    for (int i = 0; i < kNumSounds; ++i) {
        mSounds[i] = TSound::Get(kSoundNames[i], true, 1000);
    }
    mHeartFlips = new THeartFlip[kNumHeartFlips];
}

void TParty::MakeHeartBoost() {
    // Set before the outcome is known, so a missing effect is tried once per party and not again
    // at later boosts.
    mHeartBoostMade = true;
    mHeartBoost = new TLuaParticleSystem(nullptr);
    if (mHeartBoost->Init(kHeartBoostEffect)) {
        // Emission starts switched off; HeartBoost and PrepareHeartBoost turn it on when there is
        // a gain to show.
        mHeartBoost->GetScript()->DoEngineText("gEmitParticles = false;");
        return;
    }
    static bool reported = false;
    if (!reported) {
        reported = true;
        WriteDbg("Party: the effect \"%s\" is missing; heart boosts show no burst",
                 kHeartBoostEffect);
    }
    // A null mHeartBoost is the lasting sign of failure, and the code that updates, triggers or
    // draws the burst tests for it.
    delete mHeartBoost;
    mHeartBoost = nullptr;
}

// The party owns its customers through mCustomers. mDrawList holds the same pointers in another
// order, so it must not be deleted from as well.
TParty::~TParty() {
    for (TCustomer* customer : mCustomers) {
        delete customer;
    }
    delete[] mHeartFlips;
    delete mHeartBoost;
}

// Life.

void TParty::ResetStateTimer() { mState.mStateLength = GetAdjustedTimeForState(GetState(), false); }

// Marks the party as gone and notes the game time; it removes nothing itself. In Update and
// StateTiming it is paired with returning false, which tells the caller the party has finished.
void TParty::Leave() {
    mState.mGone = true;
    TClock* clock = GameClock();
    mState.mGoneTime = clock ? int32_t(clock->GetTime()) : 0;
}

// Paying counts as leaving, so from that state on HeartBoost, LoseHeart and the reaction triggers
// have no effect and the heart total that sets the tip is frozen.
bool TParty::Leaving() const {
    return mState.mState == kStatePaying || mState.mState == kStateLeaving ||
           mState.mState == kStateLeavingAngry;
}

// Gives a fraction of the current period, not a number out of 100, and 0 when the state has no
// length, which avoids a division by zero.
float TParty::GetStagePercent() const {
    return mState.mStateLength > 0 ? mState.mPeriodTime / mState.mStateLength : 0.0f;
}

bool TParty::IsAngry() const {
    for (TCustomer* customer : mCustomers) {
        if (customer->IsAngry()) {
            return true;
        }
    }
    return false;
}

// Helpers.

unsigned TParty::Rand() { return gSettings ? gSettings->mRandom.Rand32() : 0; }

// Picks a customer index for display, such as who shows the thought bubble. It draws from
// NonLogicRandom and not from Rand(), so that a visual choice does not use up a number that game
// decisions depend on. An empty party gives 0 and avoids a modulo by zero.
unsigned TParty::Cosmetic() const {
    unsigned n = unsigned(mCustomers.size());
    return n ? TSettings::NonLogicRandom() % n : 0;
}

void TParty::PlaySound(ESound sound) {
    // Replays stay silent, and a sound that failed to load is skipped.
    if (!Replaying() && mSounds[sound]) {
        mSounds[sound]->Play(false);
    }
}

bool TParty::HasGraphic(char const* part) const {
    for (int i = 0; i < TCustomerDef::kNumOverrides; ++i) {
        if (str(mType.graphicOverride[i]).find(str(part)) >= 0) {
            return true;
        }
    }
    return false;
}

bool TParty::IsWaitState(int state) const { return Entry(mType, state).waitState; }

void TParty::AllStartAnimation(eCustomerStates state) {
    for (TCustomer* customer : mCustomers) {
        customer->StartAnimation(state);
    }
}

// Pays out a drink that is about to be cut short. Reactions that overwrite the substate call this
// first, otherwise the hearts held in mDrinkHearts would be lost.
void TParty::GrantDrink() {
    if (mState.mSubstate == 1) {
        mState.mSubstate = 0;
        HeartBoost(mState.mDrinkHearts, true);
    }
}

// The state machine.

float TParty::GetAdjustedTimeForState(eCustomerStates s, bool happy) const {
    // Walking out takes a fixed 1.5 seconds, whatever the customer type's table, its factors or
    // its minimum say.
    if (s == kStateLeaving || s == kStateLeavingAngry) {
        return 1.5f;
    }
    TCustomerStateTime const& e = Entry(mType, s);
    float t;
    if (e.waitState) {
        // The sign of madMS is a flag and not part of the time: a negative value makes StateTiming
        // reward the wait, so the length uses the absolute value. For example, -8000 with a time
        // factor of 1.5 gives 12000, or 12 seconds.
        t = std::fabs(happy ? e.happyMS : e.madMS) * mState.mTimeFactor;
    } else {
        t = mState.mTimeFactor * e.durationMS;
    }
    t = t / 1000.0f;
    switch (s) {
    case kStateReadyToOrder:
    case kStateWaitingForFood:
    case kStateWantsDessert:
    case kStateWantsCheck:
    case kStateSnackRequest:
    case kStatePhotoRequest:
        t = t * mState.mWaitFactor;
        break;
    case kStateInLine:
        t = t * mState.mLineFactor;
        // A party with a reservation, meaning an index of 0 or more, waits in line for half as
        // long before it loses a heart.
        if (mState.mReservation >= 0) {
            t = t * 0.5f;
        }
        break;
    default:
        break;
    }
    // The type's minimum is applied after the factors, so they cannot shorten a state below it.
    return std::max(mType.minStateTimeMS / 1000.0f, t);
}

// Settles what the old state still owes, resets the per-state fields, and then sets up the new
// state. The order matters: the old state's hearts must be granted first, because HeartBoost
// ignores a party that is already paying or leaving.
void TParty::SetState(eCustomerStates s) {
    TPartyState& st = mState;
    if (st.mSubstate == 1) {
        HeartBoost(st.mDrinkHearts, true);
    }
    CancelSubstate();
    eCustomerStates current = GetState();
    // Rewards quick service: leaving a wait state before its happy time is up earns timeMood
    // hearts. mStateTime runs on across periods, while mPeriodTime restarts at each lost heart, so
    // a slow answer cannot earn this just because a new period began. With a happy time of 10 s,
    // service at 6 s earns the bonus and at 11 s does not.
    if (current >= kStateReadingMenu && IsWaitState(current) &&
        GetAdjustedTimeForState(current, true) > st.mStateTime) {
        HeartBoost(int(mType.timeMood), true);
    }

    st.mState = s;
    // mPeriodTime measures towards the next timeout within the state, mStateTime the whole stay in
    // it; both start at zero here.
    st.mPeriodTime = 0;
    st.mStateTime = 0;
    st.mSnackPending = st.mSmoochPending = st.mPhotoPending = false;
    st.mSnackShown = st.mPhotoShown = false;
    st.mRequestLength = st.mRequestLeft = st.mRequestStart = 0;

    for (TCustomer* customer : mCustomers) {
        if (s == kStatePaying) {
            customer->StartScoringAnimation();
        } else {
            customer->StartAnimation(s);
        }
    }

    if (s == kStateEating) {
        ++st.mMealsEaten;
    } else if (s == kStateWantsDessert) {
        // This index is matched against mDrawList in Draw, to choose who shows the dessert bubble.
        st.mRequestCustomer = int32_t(Cosmetic());
    } else if (s == kStatePaying) {
        // Hearts above 10 (from noise that raises them) still flip only the five slots.
        int flips = std::min(st.mHearts / 2, int(kNumHeartFlips));
        for (int i = 0; i < flips; ++i) {
            THeartFlip& flip = mHeartFlips[i];
            flip.mState.mX = flip.mState.mHomeX;
            flip.mState.mY = flip.mState.mHomeY;
            flip.mState.mTime = 0;
            flip.mState.mDelay = i * 0.2f;
            flip.mState.mWaiting = true;
            flip.mState.mDone = false;
            flip.mState.mPlaying = false;
        }
        if (st.mHearts > 8) {
            PlaySound(kSoundTip3);
        } else if (st.mHearts > 5) {
            PlaySound(kSoundTip2);
        } else {
            PlaySound(kSoundTip1);
        }
    }

    st.mWantsCleanUp = false;
    st.mCleanUpTime = 0;
    // Must come before the request and smooch draws below, which place their start times within
    // this length.
    st.mStateLength = GetAdjustedTimeForState(s, false);

    if (s == kStateReadingMenu || s == kStateEating) {
        unsigned draw = Rand() % 100;
        // One draw decides both whether a snack is wanted and when. With a chance of 20 and a
        // state of 10 seconds, a draw of 15 passes and starts the request at 1.5 seconds; a
        // request thus falls within the first fifth of the state.
        if (int(draw) < st.mSnackChance) {
            st.mSnackPending = true;
            st.mRequestCustomer = int32_t(Cosmetic());
            st.mRequestStart = float(draw) / 100.0f * st.mStateLength;
            st.mRequestLength = st.mRequestLeft =
                GetAdjustedTimeForState(kStateSnackRequest, false);
        }
    }
    // Photo and snack requests share the request timers and customer index, so a photo is
    // considered just when no snack is pending. mPhotoAsked is not reset by a state change, which
    // limits a party to one photo request.
    if (!st.mSnackPending && (s == kStateReadingMenu || s == kStateWantsCheck) && !st.mPhotoAsked &&
        HasGraphic("tourist")) {
        unsigned draw = Rand() % 100;
        if (int(draw) < int(100 * mType.specialChance)) {
            st.mPhotoPending = st.mPhotoAsked = true;
            st.mRequestCustomer = int32_t(Cosmetic());
            st.mRequestStart = float(draw) / 100.0f * st.mStateLength;
            st.mRequestLength = st.mRequestLeft =
                GetAdjustedTimeForState(kStatePhotoRequest, false);
        }
    }
    // Runs last because it reads the new state and its length.
    CheckForSmooch();
}

// Advances the party by one step, and returns false once it has called Leave(), after which the
// party has no further part in play. Work that happens regardless of state comes first, then the
// one branch that owns this step's time, then spills, movement and the party's own noise.
bool TParty::Update(float seconds, TEatingStation* table, TTableList& tables, TScoreManager* score,
                    TTutorial* tutorial, TInteractionList& interactions, bool tableSpilled,
                    bool dessertAvailable) {
    TPartyState& st = mState;
    float dt = seconds;
    if (mHeartBoost && mHeartBoostShowing) {
        // The particle system is given whole milliseconds, while dt is in seconds.
        mHeartBoost->Update(int(dt * 1000));
        mHeartBoostShowing = HeartBoostShowing();
    }

    if (st.mState == kStateInLine) {
        // A wave has two phases: mWaveDelay runs out first and raises the rollover look, then
        // mWaveTime counts down and clears it.
        if (st.mWaveDelay > 0) {
            st.mWaveDelay -= dt;
            if (st.mWaveDelay <= 0) {
                for (TCustomer* customer : mCustomers) {
                    customer->SetRollover(true);
                }
            }
        } else if (st.mWaveTime > 0) {
            st.mWaveTime -= dt;
            if (st.mWaveTime <= 0) {
                for (TCustomer* customer : mCustomers) {
                    customer->SetRollover(false);
                }
            }
        }
    }

    for (int i = 0; i < kNumHeartFlips; ++i) {
        mHeartFlips[i].Update(dt);
    }

    st.mAge += dt;
    if (st.mSubstate != 0) {
        st.mSubstateTime += dt;
    }

    bool cleanUpClock = false;
    // The branches of this chain exclude each other, and the state clocks advance just in the last
    // one. A running substate, a noise reaction, an open request or a wish for cleaning therefore
    // pauses the party's patience.
    if (st.mSubstate != 0) {
        int substate = st.mSubstate;
        // Marks whether the spill timer may run this step. It runs during a smooch or a photo pose
        // but stops for the other substates, for noise reactions and for open requests.
        cleanUpClock = substate == 2 || substate == 3;
        float length = substate >= 1 && substate <= 8 ? kSubstateLength[substate] : 0.0f;
        if (st.mSubstateTime > length) {
            // A drink's hearts are given when the animation ends, and must be paid before
            // CancelSubstate clears the substate.
            if (substate == 1) {
                HeartBoost(st.mDrinkHearts, true);
            }
            CancelSubstate();
            if (substate == 7 || substate == 8) {
                TVec2 at(float(st.mNoiseLocation.x), float(st.mNoiseLocation.y));
                // Chained effects try directions up to 3, continuing after the last one used, and
                // skip those with no target. If mChainStep is 1, step 2 is tried and then 3; when
                // nothing is found the chain ends, since CancelSubstate has already cleared the
                // substate.
                for (int step = st.mChainStep + 1; step <= 3; ++step) {
                    st.mChainStep = step;
                    TInteraction* effect = nullptr;
                    if (substate == 7) {
                        effect = TFlirtNoise::CheckForFlirt(table, tables, at, mType.noiseRangeX,
                                                            mType.noiseRangeY, st.mNoiseScale,
                                                            step, st.mSeatingPlayer);
                    } else {
                        effect = TCelebrityNoise::CheckForNoise(
                            table, tables, at, mType.noiseRangeX, mType.noiseRangeY,
                            st.mNoiseScale, step, st.mSeatingPlayer);
                    }
                    if (effect) {
                        if (substate == 7) {
                            Flirt(step);
                        } else {
                            ShootStars(step);
                        }
                        // Flirt and ShootStars have just set substate 5 or 6. Writing back 7 or 8
                        // is what makes the chain carry on with the next direction when this
                        // animation ends.
                        st.mSubstate = substate;
                        st.mSubstateTime = 0;
                        interactions.push_back(effect);
                        break;
                    }
                }
            }
        }
    } else if (st.mNoiseReaction) {
        st.mNoiseReaction = false;
        int dx = std::abs(st.mNoiseSource.x - st.mLocation.x);
        // The longer axis gives the direction the smoke is told: 0 or 1 for a source at smaller or
        // larger x, 2 or 3 for smaller or larger y. A source at (300, 200) and a party at (100,
        // 150) give 200 against 50, so the result is 1. Equal distances count as vertical.
        int dy = std::abs(st.mNoiseSource.y - st.mLocation.y);
        int direction = dx > dy ? (st.mNoiseSource.x > st.mLocation.x ? 1 : 0)
                                : (st.mNoiseSource.y > st.mLocation.y ? 3 : 2);
        if (!LoseHeart(st.mNoiseHearts, direction, interactions)) {
            Leave();
            return false;
        }
    } else if (st.mSnackShown) {
        st.mRequestLeft -= dt;
        // An ignored snack request costs a heart, while an ignored photo request further down
        // simply ends.
        if (st.mRequestLeft < 0) {
            AllStartAnimation(GetState());
            if (!LoseHeart(1, -1, interactions)) {
                Leave();
                return false;
            }
            st.mSnackShown = false;
        }
    } else if (st.mPhotoShown) {
        st.mRequestLeft -= dt;
        if (st.mRequestLeft < 0) {
            AllStartAnimation(GetState());
            st.mPhotoShown = false;
        }
    } else if (st.mWantsCleanUp) {
        cleanUpClock = true;
    } else {
        cleanUpClock = true;
        st.mPeriodTime += dt;
        st.mStateTime += dt;
        // At most one of these events starts per step, and the state can time out just when none
        // of them does.
        if (st.mSnackPending && st.mStateTime > st.mRequestStart) {
            st.mSnackPending = false;
            st.mSnackShown = true;
            AllStartAnimation(kStateSnackRequest);
        } else if (st.mSmoochPending && st.mPeriodTime > st.mSmoochTime) {
            st.mSmoochPending = false;
            TVec2 at(float(st.mNoiseLocation.x), float(st.mNoiseLocation.y));
            interactions.push_back(new TNoiseRing(at, mType.noiseRangeX, mType.noiseRangeY,
                                                  st.mNoiseScale, true));
            PlaySound(kSoundSmooch);
            for (TCustomer* customer : mCustomers) {
                customer->LeanIn();
            }
            st.mSubstate = 2;
            st.mSubstateTime = 0;
        } else if (st.mPhotoPending && st.mStateTime > st.mRequestStart) {
            st.mPhotoPending = false;
            st.mPhotoShown = true;
            AllStartAnimation(kStateSnackRequest);
        } else if (!StateTiming(table, score, tutorial, interactions, dessertAvailable)) {
            return false;
        }
    }

    // Spill clean-up.
    if (tableSpilled && st.mState <= kStateWantsCheck && cleanUpClock) {
        st.mCleanUpTime += dt;
        if (st.mWantsCleanUp) {
            if (st.mCleanUpTime > mType.stateTimes[kStateSnackRequest].madMS / 1000.0f) {
                st.mWantsCleanUp = false;
                st.mCleanUpTime = 0;
                for (TCustomer* customer : mCustomers) {
                    customer->TriggerWantCleanUp(false);
                }
                if (!LoseHeart(1, -1, interactions)) {
                    Leave();
                    return false;
                }
            }
        } else if (st.mCleanUpTime > mType.spillTimer) {
            st.mWantsCleanUp = true;
            st.mRequestCustomer = int32_t(Cosmetic());
            st.mCleanUpTime = 0;
            for (TCustomer* customer : mCustomers) {
                customer->TriggerWantCleanUp(true);
            }
        }
    } else if (!tableSpilled && st.mWantsCleanUp) {
        st.mWantsCleanUp = false;
        st.mCleanUpTime = 0;
        for (TCustomer* customer : mCustomers) {
            customer->TriggerWantCleanUp(false);
        }
        HeartBoost(1, true);
    }

    bool moved = false;
    for (TCustomer* customer : mCustomers) {
        // The call stands first so that each customer moves; with moved in front, the
        // short-circuit would stop the others once one had moved.
        moved = customer->UpdateMovement(dt) || moved;
    }
    if (moved) {
        // Movement changes y, which is the sort key of the draw list.
        CreateDrawList();
    }

    // The party's own noise.
    int wanted = NumHighChairsWanted();
    // Noise belongs to seated parties, from reading the menu to wanting the check. Customers still
    // holding a baby keep the counter running even when the type itself has no interaction.
    if ((mType.interaction != 0 || wanted > 0) && st.mState >= kStateReadingMenu &&
        st.mState <= kStateWantsCheck) {
        st.mNoiseCounter += dt;
        if (st.mNoiseCounter >= mType.noiseRate) {
            st.mNoiseCounter = 0;
            int kind = mType.interaction;
            TVec2 at(float(st.mNoiseLocation.x), float(st.mNoiseLocation.y));
            // Kind 7 depends on mood: below noiseMood it annoys others with a plain ring, above it
            // shoots stars, and exactly at noiseMood it does neither.
            if (kind == 1 || (kind == 6 && wanted > 0) ||
                (kind == 7 && st.mHearts < mType.noiseMood)) {
                if (wanted > 0 || st.mHearts <= mType.noiseMood) {
                    interactions.push_back(new TNoiseRing(at, mType.noiseRangeX,
                                                          mType.noiseRangeY, st.mNoiseScale,
                                                          false));
                    if (kind == 6) {
                        PlaySound(kSoundBabyCry);
                    } else if (!Replaying()) {
                        PlaySound((TSettings::NonLogicRandom() & 1) ? kSoundCellphone2
                                                                    : kSoundCellphone1);
                    }
                }
            } else if (kind == 3 || (kind == 7 && st.mHearts > mType.noiseMood)) {
                TCelebrityNoise* effect =
                    TCelebrityNoise::CheckForNoise(table, tables, at, mType.noiseRangeX,
                                                   mType.noiseRangeY, st.mNoiseScale, -1, -1);
                if (effect) {
                    ShootStars(TCelebrityNoise::GetDirection(effect, tables));
                    interactions.push_back(effect);
                }
            } else if (kind == 4 || kind == 5) {
                TFlirtNoise* effect =
                    TFlirtNoise::CheckForFlirt(table, tables, at, mType.noiseRangeX,
                                               mType.noiseRangeY, st.mNoiseScale, -1, -1);
                if (effect) {
                    Flirt(TFlirtNoise::GetDirection(effect, tables));
                    interactions.push_back(effect);
                } else {
                    interactions.push_back(new TNoiseRing(at, mType.noiseRangeX,
                                                          mType.noiseRangeY, st.mNoiseScale,
                                                          false));
                    PlaySound(kSoundTeenTalk);
                }
            }
        }
    }
    return true;
}

// Called on steps where nothing else held the party up. Wait states end through the player and
// merely cost or earn hearts on each timeout; timed states move on by themselves. Returns false
// when the party has gone.
bool TParty::StateTiming(TEatingStation* table, TScoreManager* score, TTutorial* tutorial,
                         TInteractionList& interactions, bool dessertAvailable) {
    (void)table;
    TPartyState& st = mState;
    TCustomerStateTime const& e = Entry(mType, st.mState);
    if (e.waitState) {
        // During a tutorial a wait state does not time out, so the player can take as long as
        // needed.
        if (tutorial) {
            return true;
        }
        if (st.mPeriodTime > st.mStateLength) {
            // The new period is set up before hearts change. LoseHeart may enter the angry state,
            // which sets its own length and clocks, and it may draw a smooch time from
            // mStateLength; resetting afterwards would overwrite that.
            st.mStateLength = GetAdjustedTimeForState(GetState(), false);
            st.mPeriodTime = 0;
            // A negative madMS marks a state the party enjoys, so running out the time adds a
            // heart.
            if (e.madMS < 0) {
                HeartBoost(1, true);
            } else if (!LoseHeart(1, -1, interactions)) {
                Leave();
                return false;
            }
        }
        return true;
    }
    if (st.mPeriodTime < st.mStateLength) {
        return true;
    }
    switch (st.mState) {
    case kStateReadingMenu:
        SetState(kStateReadyToOrder);
        PlaySound(kSoundMenuDown);
        if (tutorial) {
            tutorial->AdvanceState(kTutorialMenuRead, st.mTableNumber);
        }
        break;
    case kStateEating:
        // mMealsEaten was already raised on entering this state. With numMeals at 2, the first
        // meal gives 1 < 2 and leads back to the menu, and the second goes on to dessert or the
        // check.
        if (st.mMealsEaten < mType.numMeals) {
            SetState(kStateReadingMenu);
        } else if (!tutorial && dessertAvailable && st.mHearts > mType.dessertMood) {
            SetState(kStateWantsDessert);
        } else {
            SetState(kStateWantsCheck);
            if (tutorial) {
                tutorial->AdvanceState(kTutorialFinishedEating, st.mTableNumber);
            }
        }
        break;
    case kStateEatingDessert:
        SetState(kStateWantsCheck);
        break;
    case kStatePaying: {
        SetState(kStateLeaving);
        // The tip grows with party size and mood and drops any fraction: 2 customers at a base of
        // 5, plus 7 hearts at 2 each, give 10 + 14 = 24.
        int tip = int(float(mCustomers.size()) * mType.baseTip + float(st.mHearts) * mType.moodTip);
        if (score) {
            score->Tip(st.mTipPlayer, tip, float(st.mLocation.x), float(st.mLocation.y));
        }
        break;
    }
    case kStateLeaving:
        if (tutorial) {
            tutorial->AdvanceState(kTutorialPartyLeft, st.mTableNumber);
        }
        Leave();
        return false;
    case kStateLeavingAngry:
        Leave();
        return false;
    default:
        break;
    }
    return true;
}

// Hearts.

bool TParty::LoseHeart(int n, int direction, TInteractionList& interactions) {
    // Returns false in just one case: a party still in line has run out of hearts. It has no table
    // to walk out from, so the caller must call Leave() at once. A seated party goes through the
    // angry state instead and returns true.
    TPartyState& st = mState;
    if (Leaving()) {
        return true;
    }
    // A negative n raises the hearts, as some noise effects do.
    st.mHearts -= n;
    for (TCustomer* customer : mCustomers) {
        customer->SetHearts(st.mHearts);
    }
    if (st.mHearts <= 0) {
        if (st.mState == kStateInLine) {
            return false;
        }
        SetState(kStateLeavingAngry);
        CheckForSmooch();
        return true;
    }
    for (TCustomer* customer : mCustomers) {
        if (st.mState != kStateInLine || st.mOnBench) {
            // Smoke loops as a lasting warning at the last heart, unless the loss came from a
            // direction, in which case it blows once that way.
            bool loop = st.mHearts == 1 && direction == -1;
            customer->TriggerAngerSmoke(loop, loop ? -1 : direction);
            if (st.mOnBench) {
                customer->PlayBabyAnim(st.mHearts >= 4);
            }
        } else if (!st.mPickingSeats) {
            customer->PlayStandingAnimation(false);
        }
    }
    // Babies already in high chairs start to cry when the party loses a heart, and that noise may
    // in turn disturb others.
    if (st.mState != kStateInLine && mType.interaction == 6 && NumHighChairsWanted() == 0) {
        TVec2 at(float(st.mNoiseLocation.x), float(st.mNoiseLocation.y));
        interactions.push_back(
            new TNoiseRing(at, mType.noiseRangeX, mType.noiseRangeY, st.mNoiseScale, false));
        PlaySound(kSoundBabyCry);
    }
    // A heart lost to a timeout starts a new period, so lovebirds get a fresh chance to smooch.
    CheckForSmooch();
    return true;
}

// The burst counts as showing while particles remain or the script still emits, so Update keeps
// running it until it has faded. Callers must make sure mHeartBoost is not null.
bool TParty::HeartBoostShowing() const {
    if (mHeartBoost->GetCollection()->GetCount() > 0) {
        return true;
    }
    TScript* script = mHeartBoost->GetScript();
    if (!script) {
        return false;
    }
    lua_State* L = script->GetState();
    lua_getglobal(L, "gEmitParticles");
    bool emitting = lua_toboolean(L, -1) != 0;
    // Takes the value pushed by lua_getglobal off again, so that repeated calls do not grow the
    // Lua stack.
    lua_pop(L, 1);
    return emitting;
}

void TParty::HeartBoost(int n, bool withSound) {
    TPartyState& st = mState;
    if (Leaving() || n < 1) {
        return;
    }
    int before = st.mHearts;
    // Gains stop at kMaxHearts. A boost on a full party changes nothing, so it triggers no sound,
    // burst or grow animation.
    st.mHearts = std::min(st.mHearts + n, int(kMaxHearts));
    bool changed = st.mHearts != before;
    if (changed) {
        if (withSound) {
            PlaySound(kSoundGainHeart);
        }
        // The burst only draws: its Lua state is built at the next draw, outside the step,
        // and a boost that happens only inside a replay shows none.
        if (!mHeartBoostMade) {
            mHeartBoostWanted = mHeartBoostWanted || !Replaying();
        } else if (mHeartBoost && mHeartBoost->GetScript()) {
            mHeartBoost->GetScript()->DoEngineText("gEmitParticles=true");
            mHeartBoostShowing = true;
        }
    }
    for (TCustomer* customer : mCustomers) {
        customer->SetHearts(st.mHearts);
        if (!changed) {
            continue;
        }
        customer->TriggerHeartGrow();
        if (st.mState == kStateInLine && !st.mPickingSeats) {
            customer->PlayStandingAnimation(false);
        }
        if (st.mOnBench) {
            customer->PlayBabyAnim(st.mHearts >= 4);
        }
    }
}

// Scales just the wait states, so a more patient party waits longer but does not eat or read any
// slower. The current period keeps its length until it is worked out again, for instance by
// ResetStateTimer.
void TParty::ApplyPatience(float factor) {
    for (TCustomerStateTime& e : mType.stateTimes) {
        if (e.waitState) {
            e.happyMS *= factor;
            e.madMS *= factor;
            e.durationMS *= factor;
        }
    }
}

void TParty::SetHeartLocation(TPoint spot, bool column) {
    mState.mHeartSpot = spot;
    mState.mHeartsInColumn = column;
    int w = mHeartTextures[0] ? int(mHeartTextures[0]->GetWidth()) : 0;
    for (int i = 0; i < kNumHeartFlips; ++i) {
        // Matches the row in DrawHearts, where slot 4 sits on the spot and the others extend to
        // its left. With a spot at x 200 and hearts 20 wide, slot 0 starts at 200 - 80 = 120.
        mHeartFlips[i].mState.mHomeX = float(spot.x - w * (4 - i));
        mHeartFlips[i].mState.mHomeY = float(spot.y);
    }
}

// Snapshots.

void TParty::SaveState(TStateList& records) {
    // The order of the records is party, customers, then flips. RestoreState reads them in this
    // same order, so the two must change together.
    SaveStateRecord(records, mState);
    for (TCustomer* customer : mCustomers) {
        customer->SaveState(records);
    }
    for (int i = 0; i < kNumHeartFlips; ++i) {
        mHeartFlips[i].SaveState(records);
    }
}

bool TParty::RestoreState(TStateCursor& at) {
    if (at.AtEnd()) {
        return false;
    }
    // Looks at the record before reading it, so a record that belongs to another party, or is of
    // another type, leaves both the cursor and this party unchanged.
    TStateBuffer<TPartyState>* next = dynamic_cast<TStateBuffer<TPartyState>*>(*at.Position());
    if (!next || !next->mOne || next->mOne->mId != mState.mId) {
        return false;
    }
    mState = *at.ReadOne<TPartyState>();
    // The record holds a raw pointer, which is kept just when it points to one of this party's
    // current customers.
    if (mState.mHeldCustomer &&
        std::find(mCustomers.begin(), mCustomers.end(), mState.mHeldCustomer) == mCustomers.end()) {
        WriteDbg("Party %u: the snapshot's held customer is not one of its own; none is held",
                 unsigned(mState.mId));
        mState.mHeldCustomer = nullptr;
    }
    bool complete = true;
    for (TCustomer* customer : mCustomers) {
        // The restore call comes first so that it runs even after an earlier failure, letting each
        // customer try to read its own record.
        complete = customer->RestoreState(at) && complete;
    }
    for (int i = 0; i < kNumHeartFlips; ++i) {
        complete = mHeartFlips[i].RestoreState(at) && complete;
    }
    return complete;
}

// The line and the mouse.

void TParty::SetInLine(TPoint const& spot, bool cancelWave) {
    TPartyState& st = mState;
    // A party on the bench already has its place and is not moved into the line.
    if (st.mOnBench) {
        return;
    }
    if (cancelWave) {
        CancelWave();
    }
    st.mState = kStateInLine;
    // The standing animation restarts just when the party comes back from picking seats, so moving
    // up in line does not interrupt it.
    if (st.mPickingSeats) {
        AllStartAnimation(kStateInLine);
    }
    st.mPickingSeats = false;
    st.mLocation = st.mNoiseLocation = spot;
    int x = spot.x;
    for (TCustomer* customer : mCustomers) {
        customer->SetStandLocation(TPoint(x, spot.y));
        // Hand-holding couples stand 32 pixels apart and others 25.
        x += st.mHandHolders ? 32 : 25;
    }
    CreateDrawList();
    SetHeartLocation(TPoint(spot.x + 50, spot.y - 90), false);
}

void TParty::StartWave(float delay) {
    // Update raises the rollover look when a positive delay reaches zero. A delay of exactly 0
    // would skip that step, so it becomes a tiny positive one.
    mState.mWaveDelay = delay == 0 ? 0.001f : delay;
    mState.mWaveTime = 1.0f;
}

void TParty::CancelWave() {
    if (mState.mWaveTime > 0) {
        for (TCustomer* customer : mCustomers) {
            customer->SetRollover(false);
        }
    }
    mState.mWaveDelay = mState.mWaveTime = 0;
}

namespace {

bool Contains(TRect const& r, TPoint const& p) {
    // The right and bottom edges are outside, so two rectangles that share an edge do not both
    // contain a point on it.
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

}  // namespace

bool TParty::PickupParty(TPoint const& point) {
    for (auto it = mCustomers.rbegin(); it != mCustomers.rend(); ++it) {
        if (Contains((*it)->BoundingBox(0), point)) {
            // The order matters: ResetPartyMouseState leaves the rollover look alone during a
            // wave, so the wave must be cancelled first. It also clears mHeldCustomer, so the new
            // one is stored afterwards.
            CancelWave();
            ResetPartyMouseState();
            mState.mHeldCustomer = *it;
            return true;
        }
    }
    return false;
}

void TParty::SetPickedUp(bool picked, int player) {
    // A party that is already held ignores a second pick-up, so the first player keeps it.
    if (picked && mState.mPickedUp) {
        return;
    }
    mState.mPickedUp = picked;
    mState.mPickingPlayer = player;
}

void TParty::ResetPartyMouseState() {
    mState.mHeldCustomer = nullptr;
    if (!(mState.mWaveTime > 0)) {
        for (TCustomer* customer : mCustomers) {
            customer->SetRollover(false);
        }
    }
}

// Highlights at most one customer, the first hit in order of creation. During a wave the others
// keep their look, since the wave controls it.
bool TParty::PartyRollover(TPoint const& point) {
    bool waving = mState.mWaveTime > 0;
    TCustomer* hit = nullptr;
    for (auto it = mCustomers.rbegin(); it != mCustomers.rend(); ++it) {
        TCustomer* customer = *it;
        if (!hit && Contains(customer->BoundingBox(0), point)) {
            hit = customer;
            customer->SetRollover(true);
        } else if (!waving) {
            customer->SetRollover(false);
        }
    }
    return hit != nullptr;
}

bool TParty::CheckClick(TPoint const& point) {
    // Unlike Leaving(), this still lets a paying party be clicked.
    if (mState.mState == kStateLeaving || mState.mState == kStateLeavingAngry) {
        return false;
    }
    for (TCustomer* customer : mDrawList) {
        if (customer->CheckClick(point, false)) {
            return true;
        }
    }
    return false;
}

void TParty::SetVisible(bool visible) {
    for (TCustomer* customer : mCustomers) {
        customer->SetVisible(visible);
    }
}

// High chairs and babies.

int TParty::NumHighChairsWanted() const {
    int n = 0;
    for (TCustomer* customer : mCustomers) {
        n += customer->CarriesBaby() ? 1 : 0;
    }
    return n;
}

// Seats one baby per call. It walks the same list as GetBabyColor, so reading the colour first and
// then seating refers to the same customer.
void TParty::SeatBaby() {
    for (TCustomer* customer : mDrawList) {
        if (customer->CarriesBaby()) {
            customer->SeatBaby();
            return;
        }
    }
}

eCustomerColors TParty::GetBabyColor() const {
    for (TCustomer* customer : mDrawList) {
        if (customer->CarriesBaby()) {
            return customer->GetColor();
        }
    }
    return kCustomerGrey;
}

// Requests and reactions.

void TParty::DeliverSnack() {
    TPartyState& st = mState;
    // The time already waited is length minus time left. With 10 seconds allowed and 7 left, 3
    // have passed, so a happy time of 5 still earns the bonus.
    if (GetAdjustedTimeForState(kStateSnackRequest, true) > st.mRequestLength - st.mRequestLeft) {
        HeartBoost(int(mType.timeMood), false);
    }
    HeartBoost(1, true);
    st.mSnackPending = st.mSnackShown = false;
    AllStartAnimation(GetState());
}

void TParty::TakePicture() {
    TPartyState& st = mState;
    if (GetAdjustedTimeForState(kStatePhotoRequest, true) > st.mRequestLength - st.mRequestLeft) {
        HeartBoost(int(mType.timeMood), false);
    }
    HeartBoost(1, true);
    st.mPhotoPending = st.mPhotoShown = false;
    // Must come before the substate changes to 3, since the drink's hearts are paid just while it
    // is still 1.
    GrantDrink();
    st.mSubstate = 3;
    st.mSubstateTime = 0;
    for (TCustomer* customer : mCustomers) {
        customer->StartAnimation(GetState());
        customer->SmileForCamera();
    }
}

void TParty::TakeDrink(int hearts) {
    if (Leaving()) {
        return;
    }
    // The hearts are stored and not given yet: they arrive when the substate ends, or earlier if
    // another reaction or a state change cuts it short.
    mState.mSubstate = 1;
    mState.mSubstateTime = 0;
    mState.mDrinkHearts = hearts;
    for (TCustomer* customer : mCustomers) {
        customer->TriggerDrinkingAnimation();
    }
}

void TParty::GetStarStruck() {
    if (Leaving()) {
        return;
    }
    GrantDrink();
    mState.mSubstate = 4;
    mState.mSubstateTime = 0;
    for (TCustomer* customer : mCustomers) {
        customer->TriggerStarStruckAnimation();
    }
    PlaySound(kSoundStarStruck);
}

void TParty::ShootStars(int direction) {
    if (Leaving()) {
        return;
    }
    GrantDrink();
    mState.mSubstate = 6;
    mState.mSubstateTime = 0;
    for (TCustomer* customer : mCustomers) {
        customer->TriggerShootStars(direction);
    }
}

void TParty::Flirt(int direction) {
    if (Leaving()) {
        return;
    }
    GrantDrink();
    mState.mSubstate = 5;
    mState.mSubstateTime = 0;
    for (TCustomer* customer : mCustomers) {
        customer->TriggerFlirtAnimation(direction);
    }
}

void TParty::CancelSubstate() {
    mState.mSubstate = 0;
    // Customers return to the animation they had before the reaction.
    for (TCustomer* customer : mDrawList) {
        customer->RestartLasTAnimatedSpriteRef();
    }
}

void TParty::CheckForSmooch() {
    TPartyState& st = mState;
    // Lovebirds smooch just while seated and waiting, so the timed states and the line are left
    // out.
    if (st.mState == kStateInLine || st.mOnBench || !IsWaitState(st.mState)) {
        return;
    }
    if (!HasGraphic("lovebird")) {
        return;
    }
    if (int(Rand() % 100) < int(100 * mType.specialChance)) {
        float second = float(Rand() % 100);
        // Keeps the smooch clear of the period's last two seconds when the period is 3 seconds or
        // longer. With 12 seconds and a draw of 50, it starts at 0.5 * 10 = 5 seconds. Shorter
        // periods use a window of 1 second.
        st.mSmoochTime = second / 100.0f * std::max(1.0f, st.mStateLength - 2.0f);
        st.mSmoochPending = true;
    }
}

// The chance is a fraction turned into whole percent: 0.25 becomes 25, so draws from 0 to 24
// spill.
bool TParty::DoSpill() { return int(Rand() % 100) < int(100 * mType.spillChance); }

// Noise.

void TParty::TriggerNoiseReaction(TPoint source, bool smooch) {
    // Just notes the noise; Update applies it once no substate is running. A second noise before
    // then replaces the first, so at most one reaction is pending.
    mState.mNoiseSource = source;
    mState.mNoiseReaction = true;
    mState.mNoiseHearts = smooch ? mType.loveEffect : mType.noiseEffect;
}

// Starts the counter below zero to add quiet time: with a factor of 0.5 and a rate of 10 it begins
// at -5, so the next noise is 15 seconds away instead of 10.
void TParty::ResetNoiseCounter(float factor) { mState.mNoiseCounter = -(factor * mType.noiseRate); }

void TParty::CreateDrawList() {
    mDrawList = mCustomers;
    // The list sort is stable, so customers whose truncated y is equal keep their order from
    // mCustomers and do not swap places between rebuilds.
    mDrawList.sort(SCustomerSort);
}

// Drawing.

void THeartFlip::Draw() {
    TDrawSpec spec(TVec2(mState.mX, mState.mY), 1.0f, 1.0f, 0);
    mSprite->Draw(spec, -1);
}

void TParty::Draw(bool foodComing, bool drawShadows) {
    TPartyState const& st = mState;
    TCustomer::EThought thought = TCustomer::kThoughtNone;
    // One bubble is shown at a time, and a wish for cleaning takes precedence over dessert, snack
    // and camera.
    if (st.mWantsCleanUp) {
        thought = TCustomer::kThoughtCleanUp;
    } else if (st.mState == kStateWantsDessert) {
        thought = TCustomer::kThoughtDessert;
    } else if (st.mSnackShown) {
        thought = TCustomer::kThoughtSnack;
    } else if (st.mPhotoShown) {
        thought = TCustomer::kThoughtCamera;
    }
    int number = 0;
    for (TCustomer* customer : mDrawList) {
        customer->Draw(GetState(), foodComing,
                       number == st.mRequestCustomer ? thought : TCustomer::kThoughtNone,
                       drawShadows);
        ++number;
    }
}

void TParty::DrawLegs() {
    for (TCustomer* customer : mDrawList) {
        customer->DrawLegs();
    }
}

bool TParty::DrawMenuDown() {
    TPartyState const& st = mState;
    if (st.mState == kStateReadyToOrder) {
        return true;
    }
    // While the party is posing, reacting or asking for something the menu does not count as down,
    // even if no customer is holding one.
    if (st.mState != kStateReadingMenu || (st.mSubstate >= 3 && st.mSubstate <= 7) ||
        st.mWantsCleanUp || st.mSnackShown || st.mPhotoShown) {
        return false;
    }
    for (TCustomer* customer : mCustomers) {
        if (customer->DrawMenu(kStateReadingMenu)) {
            return false;
        }
    }
    return true;
}

void TParty::PrepareHeartBoost() {
    if (!mHeartBoostWanted) {
        return;
    }
    // Cleared before building, so a failed load is not repeated at each draw.
    mHeartBoostWanted = false;
    MakeHeartBoost();
    if (mHeartBoost && mHeartBoost->GetScript()) {
        mHeartBoost->GetScript()->DoEngineText("gEmitParticles=true");
        mHeartBoostShowing = true;
    }
}

void TParty::DrawHearts() {
    PrepareHeartBoost();
    TPartyState const& st = mState;
    boost::shared_ptr<TTexture> const& full = mHeartTextures[0];
    int w = 0;
    if (full) {
        w = int(st.mHeartsInColumn ? full->GetHeight() : full->GetWidth());
    }
    for (int i = 0; i < kNumHeartFlips; ++i) {
        THeartFlip& flip = mHeartFlips[i];
        if (flip.IsPlaying()) {
            flip.Draw();
            continue;
        }
        // A coin that has landed leaves its slot empty instead of showing the heart again.
        if (flip.mState.mDone) {
            continue;
        }
        boost::shared_ptr<TTexture> const& heart =
            mHeartTextures[st.mHearts >= 2 * i + 2 ? 0 : st.mHearts == 2 * i + 1 ? 1 : 2];
        if (!heart) {
            continue;
        }
        float x = float(st.mHeartSpot.x);
        float y = float(st.mHeartSpot.y);
        if (st.mHeartsInColumn) {
            // In a column slot 4 is at the top and slot 0 at the bottom, so the hearts fill
            // upwards.
            y += float(w * (4 - i));
        } else {
            x -= float(w * (4 - i));
        }
        heart->DrawSprite(x, y, 1.0f, 1.0f, 0.0f, 0);
    }
    if (mHeartBoost) {
        float x = float(st.mHeartSpot.x);
        if (!st.mHeartsInColumn) {
            // Moves the burst two heart widths left, onto slot 2 in the middle of the row.
            x -= float(2 * (full ? int(full->GetWidth()) : 0));
        }
        mHeartBoost->Draw(TVec3(x, float(st.mHeartSpot.y), 1.0f));
    }
}
