// The world's state hash: 64-bit FNV-1a over the records SaveGameState writes, fed field by
// field by one small function per record type (never raw bytes, which hold padding and
// addresses; a pointer is fed as the place or id of what it points at). Each function names
// the fields it leaves out: only fields that drawing alone reads and that the frame clock,
// the local mouse, the local machine's point of view or the cosmetic generator set, so that
// two machines of one game may differ in them. Any other difference is a desync.
//
// The size checks fail the build when a record gains a field: hash it, or name it here.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/debug.h"
#include "levels/level_manager.h"
#include "people/customer.h"
#include "people/fireplace_warmth.h"
#include "people/party.h"
#include "people/pathfinder.h"
#include "people/phone_staff.h"
#include "people/yoz.h"
#include "play/game_data.h"
#include "play/score_manager.h"
#include "play/state_buffer.h"
#include "stations/bench.h"
#include "stations/chair.h"
#include "stations/dish_cart.h"
#include "stations/drink_station.h"
#include "stations/eating_station.h"
#include "stations/entertainer.h"
#include "stations/fireplace_station.h"
#include "stations/flower_station.h"
#include "stations/food_station.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "stations/oven.h"
#include "stations/phone_station.h"
#include "stations/podium.h"
#include "stations/shelf_station.h"
#include "stations/ticket_station.h"

namespace {

// Turns the saved world into one 64-bit number that two machines can compare. The two
// GetStateHash-style members at the end walk a list of saved records and pass them one at a time
// to HashRecord, which finds the record's type through HashAs and calls the matching Hash
// function. Those functions push fields into a THasher, whose running value is the one thing
// carried from field to field and record to record. The order of fields and of records is
// therefore part of the result, and both machines must feed the same sequence. Some functions
// follow pointers into the live world, so that world must still stand while its records are
// hashed.
class THasher {
public:
    // The standard 64-bit FNV offset basis and, below it, the FNV prime. Both machines must use
    // the same pair.
    static constexpr uint64_t kOffset = 14695981039346656037ull;
    static constexpr uint64_t kPrime = 1099511628211ull;

    // The running hash. A hasher that has been fed nothing returns kOffset, not zero, which is
    // what a save step without records yields.
    uint64_t mValue = kOffset;

    // The XOR comes before the multiplication, as FNV-1a demands. The product wraps modulo 2^64,
    // which is well defined for unsigned values, and it makes a byte's effect depend on its place,
    // so swapping two unequal fields changes the result.
    void Byte(uint8_t b) {
        mValue ^= b;
        mValue *= kPrime;
    }
    // Little-endian, whatever the machine.
    void U32(uint32_t v) {
        // Shifting takes the bytes by value and not by memory layout: 0x01020304 is fed as 04, 03,
        // 02, 01.
        for (int i = 0; i < 4; ++i) {
            Byte(uint8_t(v >> (8 * i)));
        }
    }
    // The conversion to unsigned is modulo 2^32, so -1 is fed as four bytes of 0xFF.
    void I32(int32_t v) { U32(uint32_t(v)); }
    // Two bytes, low one first. Widening such a field to 32 bits would feed two more and change
    // the hash.
    void U16(uint16_t v) {
        Byte(uint8_t(v));
        Byte(uint8_t(v >> 8));
    }
    void Bool(bool v) { Byte(v ? 1 : 0); }
    // The bit pattern: both machines compute the same floats or they have desynced.
    void F32(float v) {
        // Copying the bits avoids reading a float through an integer pointer. The comparison is
        // stricter than ==: 0.0 and -0.0 are equal as numbers but hash differently.
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Vec(TVec2 const& v) {
        F32(v.x);
        F32(v.y);
    }
    void Point(TPoint const& p) {
        I32(p.x);
        I32(p.y);
    }
    void Color(TColor const& c) {
        F32(c.r);
        F32(c.g);
        F32(c.b);
        F32(c.a);
    }
    // Feeds whether there is an object, not its address, since addresses differ between processes
    // even when the game state agrees.
    void Set(void const* pointer) { Bool(pointer != nullptr); }
};

// Each function below feeds one record type, field by field in declaration order.

static_assert(sizeof(TGameData::TGameDataState) == 160, "a new world field: hash it");
void Hash(THasher& h, TGameData::TGameDataState const& s) {
    h.I32(s.mStars);
    h.F32(s.mStateTime);
    // The loop feeds no length, so it relies on both machines running a build with the same number
    // of timers.
    for (float t : s.mNoticeTimers) {
        h.F32(t);
    }
    h.Bool(s.mShakeEnabled);
    h.Bool(s.mShaking);
    h.Bool(s.mEventAnimPlaying);
    h.F32(s.mShakeCountdown);
    h.F32(s.mShakeFreq);
    h.F32(s.mShakeLength);
    h.F32(s.mShakeSpill);
    h.Vec(s.mClosedSignPos);
    h.F32(s.mClosingIdleTime);
    h.F32(s.mClosingTime);
    h.F32(s.mLevelProgress);
    h.I32(s.mBenchHeartBoost);
    h.F32(s.mBenchPatienceFactor);
    h.Bool(s.mRestarted);
    // The flags go in one by one as 0 or 1, so the place of a set flag counts as well as how many
    // are set.
    for (bool flag : s.mPrevStationFlags) {
        h.Bool(flag);
    }
    h.I32(s.mPrevBackgroundState);
    h.Bool(s.mHasComputerOpponent);
    h.I32(s.mChairUpgrade);
    for (int32_t count : s.mPartyTypeCounts) {
        h.I32(count);
    }
    // Left out: mPlayTime, mLevelStartStamp, mPausedTime, mPauseStamp, mGameOverStamp (the
    // frame clock's and the pause's; a restore keeps the present values).
    h.Bool(s.mLevelEnded);
    h.Bool(s.mOpponentStarted);
    h.F32(s.mBumpCooldown);
    h.F32(s.mCacheClearTimer);
}

static_assert(sizeof(TLevelManager::TLevelManagerState) == 140, "a new level field: hash it");
void Hash(THasher& h, TLevelManager::TLevelManagerState const& s) {
    h.I32(s.mGoal);
    h.I32(s.mExpert);
    h.I32(s.mLeavePenalty);
    h.I32(s.mStars);
    h.I32(s.mSnackChance);
    h.I32(s.mReservation);
    h.U16(s.mPartiesCreated);
    h.I32(s.mGroupIndex);
    h.I32(s.mEndlessLevel);
    h.I32(s.mUpgradeIndex);
    h.F32(s.mTimeSinceArrival);
    h.F32(s.mArrivalGap);
    h.F32(s.mTotalTime);
    h.F32(s.mWaitingFactor);
    h.F32(s.mLineFactor);
    h.F32(s.mDifficultyTimer);
    h.F32(s.mNextStep);
    h.F32(s.mStepInterval);
    h.F32(s.mTimeMultiplier);
    h.F32(s.mMultiplierDecrease);
    h.F32(s.mMultiplierMinimum);
    h.I32(s.mShiftCustomers);
    h.Bool(s.mDoubleUp);
    // The two arrays are interleaved, size by size: tables of size 0, draws of size 0, tables of
    // size 1 and so on. Splitting this into two loops would alter the hash, so both machines would
    // need the change together.
    for (int i = 0; i < 3; ++i) {
        h.I32(s.mTablesBySize[i]);
        h.I32(s.mDrawsLeftBySize[i]);
    }
    for (float w : s.mSizeWeights) {
        h.F32(w);
    }
}

static_assert(sizeof(TScoreManager::TScoreManagerState) == 112, "a new score field: hash it");
void Hash(THasher& h, TScoreManager::TScoreManagerState const& s) {
    // All six values of player 0 go in before those of player 1. The index must mean the same
    // player on both machines: if each put its own player first, unequal scores would hash
    // differently in an otherwise equal game.
    for (int p = 0; p < 2; ++p) {
        h.I32(s.mScore[p]);
        h.I32(s.mLevelStartScore[p]);
        h.I32(s.mTablesServed[p]);
        h.I32(s.mPenaltyCount[p]);
        h.I32(s.mLastAction[p]);
        h.I32(s.mChain[p]);
    }
    h.I32(s.mMaxChairBonusMultiplier);
    h.I32(s.mBaseChairBonus);
    for (int points : s.mActionPoints) {
        h.I32(points);
    }
}

static_assert(sizeof(TCoinFlip::TCoinFlipState) == 28, "a new coin field: hash it");
// The coin's flight counts as game state. Its elapsed time is fed, so both machines must have
// started and advanced it in the same steps to agree.
void Hash(THasher& h, TCoinFlip::TCoinFlipState const& s) {
    h.I32(s.mPlayer);
    h.I32(s.mAmount);
    h.F32(s.mX);
    h.F32(s.mY);
    h.F32(s.mElapsed);
    h.F32(s.mLandX);
    h.F32(s.mLandY);
}

static_assert(sizeof(TScoreBubble::TScoreBubbleState) == 40, "a new bubble field: hash it");
void Hash(THasher& h, TScoreBubble::TScoreBubbleState const& s) {
    h.F32(s.mX);
    h.F32(s.mY);
    h.F32(s.mSpeed);
    h.F32(s.mElapsed);
    h.F32(s.mLife);
    h.Bool(s.mBounce);
    // The colour goes in as four float bit patterns, alpha last, so a bubble that fades by a
    // slightly different amount counts as a difference.
    h.Color(s.mColor);
}

static_assert(sizeof(TEatingStation::TEatingStationState) == 72, "a new table field: hash it");
void Hash(THasher& h, TEatingStation::TEatingStationState const& s) {
    h.Byte(s.mDirty);
    h.Byte(s.mCheckCollected);
    h.Byte(s.mHasFlowers);
    h.I32(s.mFlowerBoost);
    h.Byte(s.mSeatsWrap);
    h.Byte(s.mSpillTried);
    h.Byte(s.mSpilled);
    // Left out: mFoodCarrier and mFoodQueued, set every step relative to this machine's
    // waitress and read only by drawing.
    for (uint8_t plate : s.mPlates) {
        // Byte feeds the stored value as it is. Bool would turn a 2 and a 3 into the same 1 and
        // hide a difference between plates.
        h.Byte(plate);
    }
    h.I32(s.mFoodDelivered);
    // The party and the try-out are kept here as numbers, so they can be fed directly, without the
    // lookup that a pointer would need.
    h.I32(s.mSavedPartyId);
    h.I32(s.mSavedTryOutId);
    h.I32(s.mReservationsUsed);
    h.Byte(s.mReservationArrived);
    h.I32(s.mZone);
    h.I32(s.mHomeZone);
    h.Byte(s.mHidden);
    h.Byte(s.mZoned);
    h.Byte(s.mHighChairsAllowed);
    h.I32(s.mUpgradeLevel);
    h.Byte(s.mShowcase);
    h.F32(s.mIdleTime);
}

static_assert(sizeof(TChair::TChairState) == 24, "a new chair field: hash it");
void Hash(THasher& h, TChair::TChairState const& s) {
    // Left out: mMood, which turns happy again when the baby's animation ends (an animation's
    // state) and only chooses the baby's next animation.
    h.Byte(s.mHighChair);
    h.Byte(s.mFlipped);
    h.Byte(s.mOccupied);
    h.Byte(s.mShowChain);
    h.I32(s.mColor);
    h.I32(s.mChain);
    h.I32(s.mUpgrade);
    h.I32(s.mBabyColor);
}

static_assert(sizeof(TTicketStation::TTicketStationState) == 4, "a new wheel field: hash it");
void Hash(THasher& h, TTicketStation::TTicketStationState const& s) { h.F32(s.mTicketTime); }

static_assert(sizeof(TDishCart::TDishCartState) == 12, "a new cart field: hash it");
void Hash(THasher& h, TDishCart::TDishCartState const& s) {
    h.I32(s.mLoads);
    h.F32(s.mCarryTime);
    h.F32(s.mEmptyTime);
}

// The size takes in the field left out below: 4 bytes of mPatience, 4 of mWaitTime and three flags
// make 11, padded to 12, while 7 bytes are fed. A field that is not hashed still counts towards
// the checked size.
static_assert(sizeof(THighChairStation::THighChairState) == 12, "a new stack field: hash it");
void Hash(THasher& h, THighChairStation::THighChairState const& s) {
    // Left out: mWaitTime, the local player's highlight pulse.
    h.F32(s.mPatience);
    h.Bool(s.mNeeded[0]);
    h.Bool(s.mNeeded[1]);
    h.Bool(s.mEnabled);
}

static_assert(sizeof(TFlowerStation::TFlowerState) == 36, "a new vase field: hash it");
void Hash(THasher& h, TFlowerStation::TFlowerState const& s) {
    // Left out: mHighlight, whether the local player's zone has a table for flowers.
    h.F32(s.mRefreshTime);
    h.Bool(s.mReady);
    h.F32(s.mRefreshTimer);
    h.F32(s.mWaitTime);
    h.Bool(s.mEnabled);
    h.I32(s.mMoodPoints);
    // The two counts are fed separately and not as a sum, so 2 and 0 differ from 0 and 2.
    h.I32(s.mWantCount[0]);
    h.I32(s.mWantCount[1]);
}

static_assert(sizeof(TFireplaceStation::TFireplaceStationState) == 28,
              "a new fireplace field: hash it");
void Hash(THasher& h, TFireplaceStation::TFireplaceStationState const& s) {
    h.F32(s.mRechargeTime);
    h.I32(s.mMood);
    h.F32(s.mTimer);
    h.Bool(s.mEnabled);
    h.Bool(s.mReady);
    h.F32(s.mWarmthLifetime);
    h.F32(s.mReactionDelay);
    h.F32(s.mRange);
}

static_assert(sizeof(TDrinkStation::TDrinkStationState) == 20, "a new drinks field: hash it");
void Hash(THasher& h, TDrinkStation::TDrinkStationState const& s) {
    h.F32(s.mRefreshTime);
    h.I32(s.mMoodPoints);
    h.F32(s.mRefreshTimer);
    h.Bool(s.mEnabled);
    h.Bool(s.mReady);
    h.F32(s.mWaitTime);
}

// The dessert shelf and the snack basket keep records of one layout.
template <class TShelfState>
void HashShelf(THasher& h, TShelfState const& s) {
    // Unlike the mop and high-chair records, the wait time is fed here, so it has to advance alike
    // on both machines.
    h.F32(s.mWaitTime);
    h.Bool(s.mWanted[0]);
    h.Bool(s.mWanted[1]);
    h.Bool(s.mEnabled);
    h.I32(s.mWantCount[0]);
    h.I32(s.mWantCount[1]);
}

static_assert(sizeof(TMopStation::TMopState) == 16, "a new mop field: hash it");
void Hash(THasher& h, TMopStation::TMopState const& s) {
    // Left out: mWaitTime, the local player's highlight pulse.
    h.Bool(s.mMopOut);
    h.F32(s.mMopFactor);
    h.Bool(s.mSpill[0]);
    h.Bool(s.mSpill[1]);
    h.Bool(s.mEnabled);
}

static_assert(sizeof(TDessertStation::TDessertStationState) == 16,
              "a new dessert field: hash it");
// A thin overload for each shelf type is still needed, because HashRecord picks the function by
// the record's own type. The shared body compiles for both as long as their field names stay the
// same.
void Hash(THasher& h, TDessertStation::TDessertStationState const& s) { HashShelf(h, s); }

static_assert(sizeof(TSnackStation::TSnackState) == 16, "a new snack field: hash it");
void Hash(THasher& h, TSnackStation::TSnackState const& s) { HashShelf(h, s); }

static_assert(sizeof(TFoodStation::TFoodStationState) == 48, "a new food field: hash it");
void Hash(THasher& h, TFoodStation::TFoodStationState const& s) {
    h.Byte(s.mActive);
    h.Byte(s.mHasDashBar);
    h.F32(s.mDashPower);
    h.F32(s.mDashLength);
    h.F32(s.mDashAvail);
    h.Byte(s.mHas4Hand);
    h.F32(s.mHandLife);
    h.F32(s.mHandAvail);
    h.I32(s.mTable);
    h.I32(s.mZone);
    h.I32(s.mPlayer);
    h.F32(s.mDishTime);
    h.Byte(s.mPerPlayer);
}

static_assert(sizeof(TBench::TBenchState) == 16, "a new bench field: hash it");
// Two floats of location, one of patience and four flags fill the 16 bytes exactly, so this record
// has no padding.
void Hash(THasher& h, TBench::TBenchState const& s) {
    h.Vec(s.mLocation);
    h.F32(s.mPatience);
    h.Bool(s.mEnabled);
    h.Bool(s.mOccupied);
    h.Bool(s.mLuxury);
    h.Bool(s.mFlipped);
}

// The 56 bytes assume 8-byte pointers: 4 for mWorker, 4 of padding, 8 for mWorkerYoz, 4 flags, 24
// for six floats, 8 for two integers and 4 of padding at the end.
static_assert(sizeof(TPodium::TPodiumState) == 56, "a new podium field: hash it");
// The waitress is read through her pointer at the time of hashing, so she must still exist then.
// With no waitress, -1 is fed, which keeps the number of bytes the same in both cases.
void Hash(THasher& h, TPodium::TPodiumState const& s) {
    h.I32(s.mWorker);
    // The recorded waitress by her player number.
    h.I32(s.mWorkerYoz ? s.mWorkerYoz->mPlayer : -1);
    h.Bool(s.mEnabled);
    h.Bool(s.mCharging);
    h.Bool(s.mActive);
    h.Bool(s.mDelay);
    h.F32(s.mChargeTimer);
    h.F32(s.mActiveTimer);
    h.F32(s.mDelayTimer);
    h.F32(s.mChargeTime);
    h.F32(s.mActiveTime);
    h.F32(s.mDelayTime);
    h.I32(s.mMoodBoost);
    h.I32(s.mPartiesToBoost);
}

static_assert(sizeof(TPhoneStation::TPhoneState) == 8, "a new phone field: hash it");
void Hash(THasher& h, TPhoneStation::TPhoneState const& s) {
    h.Bool(s.mEnabled);
    h.F32(s.mHelperDuration);
}

static_assert(sizeof(TEntertainer::TEntertainerState) == 60,
              "a new entertainer field: hash it");
void Hash(THasher& h, TEntertainer::TEntertainerState const& s) {
    h.Vec(s.mPosition);
    h.Vec(s.mSecondPosition);
    h.Vec(s.mNoteOrigin);
    h.Bool(s.mOn);
    h.Bool(s.mClicked);
    h.I32(s.mKind);
    h.F32(s.mNoteInterval);
    h.F32(s.mDefaultNoteInterval);
    h.F32(s.mLaunchCountdown);
    h.F32(s.mShowTimeLeft);
    h.Bool(s.mPermanent);
    h.Vec(s.mPoofPosition);
}

static_assert(sizeof(TEntertainer::TSavedShow) == 64, "a new saved-show field: hash it");
void Hash(THasher& h, TEntertainer::TSavedShow const& s) {
    h.I32(s.mSaved);
    // The nested record goes through its own function, so a new entertainer field is added in one
    // place. The sizes agree: 4 bytes for mSaved plus 60 for the state make 64. Both size checks
    // fail when the inner record grows.
    Hash(h, s.mState);
}

static_assert(sizeof(TEntertainer::TNote) == 176, "a new note field: hash it");
void Hash(THasher& h, TEntertainer::TNote const& s) {
    h.U32(s.mTarget);
    // The group is fed note by note, not array by array. The drawn positions, scales and alphas
    // are fed too, so they must be computed identically on both machines.
    for (int i = 0; i < TEntertainer::kNotesPerGroup; ++i) {
        h.F32(s.mX[i]);
        h.F32(s.mY[i]);
        h.F32(s.mDrawX[i]);
        h.F32(s.mDrawY[i]);
        h.F32(s.mScale[i]);
        h.F32(s.mAlpha[i]);
        h.Bool(s.mActive[i]);
    }
    h.F32(s.mAngle);
    h.Bool(s.mFlipped);
    h.F32(s.mDirY);
    h.F32(s.mDirX);
    h.F32(s.mRange);
}

static_assert(sizeof(TCookingOrder) == 16, "a new order field: hash it");
// A cooking order has no number of its own in the record. When several are saved as an array,
// their sequence shows in the hash, so the same orders in another sequence count as a difference.
void Hash(THasher& h, TCookingOrder const& s) {
    h.I32(s.mTable);
    h.I32(s.mZone);
    h.I32(s.mPlayer);
    h.F32(s.mCookedTime);
}

static_assert(sizeof(TOven::TOvenState) == 44, "a new oven field: hash it");
void Hash(THasher& h, TOven::TOvenState const& s) {
    h.F32(s.mBaseCookTime);
    h.F32(s.mCookTime);
    h.F32(s.mClock);
    h.F32(s.mDashBarTime);
    h.F32(s.mDashPower);
    h.F32(s.mDashLength);
    h.F32(s.mDashAvail);
    h.F32(s.m4HandTime);
    h.F32(s.mHandLife);
    h.F32(s.mHandAvail);
    h.Byte(s.mDashBarGiven);
    h.Byte(s.m4HandGiven);
}

static_assert(sizeof(TYoz::TYozState) == 312, "a new waitress field: hash it");
void Hash(THasher& h, TYoz::TYozState const& s) {
    // Left out: mFacing and mIdleTime (her idle animation starts when her doll's animation
    // ends, by the cosmetic generator), and mOpponentClothing (each machine dresses the other
    // side's waitress).
    for (TYoz::THandState const& hand : s.mHands) {
        // The cast gives the kind a fixed width of four bytes in the hash, whatever the size of
        // its own type.
        h.I32(int32_t(hand.mKind));
        h.I32(hand.mParam);
        h.I32(hand.mExtra);
        // What a hand shows, as set or not: the art is this machine's.
        h.Set(hand.mProp);
        h.Set(hand.mAnimation);
        h.Set(hand.mTray);
    }
    h.Vec(s.mPosition);
    h.F32(s.mBaseSpeed);
    // The multipliers are fed separately and not as the resulting speed, so two different mixes
    // that give the same speed still show up as a difference.
    h.F32(s.mSpeedMultiplier);
    h.F32(s.mDashMultiplier);
    h.F32(s.mDashTime);
    h.F32(s.mFourHandTime);
    h.Bool(s.mAtPodium);
    h.Bool(s.mOnPhone);
    h.I32(s.mActiveHands);
    h.I32(s.mHighChairBoost);
    h.Bool(s.mTableTypeFlag);
    h.Bool(s.mPaused);
    h.F32(s.mPauseTime);
    h.F32(s.mSpeechTime);
    // Cast for the same reason as the kind of a hand above: four bytes, independent of the field's
    // own type.
    h.I32(int32_t(s.mPauseItem));
    h.I32(s.mCurrentStation);
}

static_assert(sizeof(THostess::THostessState) == 16, "a new hostess field: hash it");
void Hash(THasher& h, THostess::THostessState const& s) {
    h.Bool(s.mActive);
    h.F32(s.mTimeLeft);
    h.Vec(s.mPosition);
}

static_assert(sizeof(TWalkingStaff::TStaffState) == 36, "a new staff field: hash it");
void Hash(THasher& h, TWalkingStaff::TStaffState const& s) {
    h.Bool(s.mActive);
    h.F32(s.mTimeLeft);
    h.Bool(s.mHeading);
    h.Bool(s.mAtStation);
    h.I32(s.mDirection);
    h.I32(s.mItems);
    h.I32(s.mTarget);
    h.Vec(s.mPosition);
    h.I32(s.mCaller);
}

static_assert(sizeof(TYoz::TSavedDestination) == 4, "a new destination field: hash it");
void Hash(THasher& h, TYoz::TSavedDestination const& s) {
    // Three bytes are fed from a record of four. The last one is padding with no defined value,
    // and hashing it could make equal destinations look different.
    h.U16(s.mStationId);
    h.Byte(s.mDetail);
}

static_assert(sizeof(TPathfinder::TPathState) == 16, "a new path field: hash it");
// Three numbers and two flags account for the whole record, 14 bytes padded to 16. The nodes in
// between are not part of it.
void Hash(THasher& h, TPathfinder::TPathState const& s) {
    h.I32(s.mStart);
    h.I32(s.mDest);
    h.I32(s.mCurrentNode);
    h.Bool(s.mDone);
    h.Bool(s.mSearching);
}

// This Hash takes a third argument, since the held customer is a pointer whose place has to be
// looked up in the world. The generic lambda in HashRecord cannot call it, which is why party
// records have a lambda of their own there.
static_assert(sizeof(TParty::TPartyState) == 216, "a new party field: hash it");
// held: the held customer's place in the party, -1 for none.
void Hash(THasher& h, TParty::TPartyState const& s, int held) {
    h.Byte(s.mStartSeat);
    h.I32(s.mState);
    h.I32(s.mSubstate);
    h.F32(s.mSubstateTime);
    h.Point(s.mLocation);
    h.Point(s.mNoiseLocation);
    // Takes the place of the pointer mHeldCustomer. HeldPlace gives 0 or more for a place, -1 for
    // no held customer and -2 for one it cannot find, so these cases stay apart.
    h.I32(held);
    h.Bool(s.mPickingSeats);
    h.I32(s.mTableNumber);
    h.F32(s.mPeriodTime);
    h.F32(s.mStateTime);
    h.F32(s.mAge);
    h.I32(s.mHearts);
    h.Point(s.mHeartSpot);
    h.Bool(s.mHeartsInColumn);
    h.Bool(s.mPickedUp);
    h.I32(s.mPickingPlayer);
    h.F32(s.mStateLength);
    h.F32(s.mTimeFactor);
    h.F32(s.mWaitFactor);
    h.F32(s.mLineFactor);
    h.I32(s.mSnackChance);
    h.Bool(s.mSnackPending);
    h.Bool(s.mPhotoAsked);
    h.Bool(s.mPhotoPending);
    h.Bool(s.mSnackShown);
    h.Bool(s.mPhotoShown);
    h.Bool(s.mSmoochPending);
    h.F32(s.mSmoochTime);
    h.F32(s.mRequestLength);
    h.F32(s.mRequestLeft);
    h.F32(s.mRequestStart);
    h.I32(s.mRequestCustomer);
    h.I32(s.mTipPlayer);
    h.I32(s.mDrinkHearts);
    h.Bool(s.mWantsCleanUp);
    h.F32(s.mCleanUpTime);
    h.F32(s.mNoiseCounter);
    h.Bool(s.mNoiseReaction);
    h.I32(s.mNoiseHearts);
    h.Point(s.mNoiseSource);
    h.F32(s.mNoiseScale);
    h.Bool(s.mOnBench);
    h.F32(s.mWaveDelay);
    h.F32(s.mWaveTime);
    h.Bool(s.mHandHolders);
    h.I32(s.mMealsEaten);
    h.I32(s.mReservation);
    h.I32(s.mChainStep);
    h.I32(s.mSeatingPlayer);
    h.Bool(s.mGone);
    h.I32(s.mGoneTime);
    // The same id is what HeldPlace uses to match this record to a live party.
    h.U16(s.mId);
}

static_assert(sizeof(TCustomer::TCustomerState) == 60, "a new customer field: hash it");
// The fields left out are harmless to the comparison as long as no game step reads them. If one
// starts to steer a customer, it has to be fed here.
void Hash(THasher& h, TCustomer::TCustomerState const& s) {
    // Left out: mAngry, mPreFood, mLeaveSmokeStarted, mRollover and mStanding, which the local
    // mouse or the figure's drawing set.
    h.I32(s.mState);
    h.I32(s.mHearts);
    h.I32(s.mColor);
    h.Vec(s.mPosition);
    h.Vec(s.mTarget);
    h.Bool(s.mMirrored);
    h.Bool(s.mTargetMirrored);
    h.Bool(s.mCarriesBaby);
    h.Bool(s.mBabyArt);
    h.F32(s.mTurnX);
    h.I32(s.mSeat);
    h.I32(s.mHalfHeight);
}

static_assert(sizeof(THeartFlip::THeartFlipState) == 32, "a new heart-flip field: hash it");
void Hash(THasher& h, THeartFlip::THeartFlipState const& s) {
    h.F32(s.mX);
    h.F32(s.mY);
    h.F32(s.mTime);
    h.F32(s.mDelay);
    h.Bool(s.mWaiting);
    h.F32(s.mHomeX);
    h.F32(s.mHomeY);
    h.Bool(s.mDone);
    h.Bool(s.mPlaying);
}

static_assert(sizeof(TInteraction::TInteractionInfo) == 20, "a new effect field: hash it");
void Hash(THasher& h, TInteraction::TInteractionInfo const& s) {
    h.Vec(s.mPosition);
    h.F32(s.mXRange);
    h.F32(s.mYRange);
    h.F32(s.mScale);
}

// The class id is a counter of this process: the kind, a fixed number, stands for it.
void Hash(THasher& h, TInteraction::TClassEntry const& s) {
    // Two processes may hand out class ids in a different order and still feed the same number
    // here. This record has no size check, so a field added to it must be remembered by hand.
    h.I32(TInteraction::KindOfClass(s.mClassId));
}

static_assert(sizeof(TNoiseRing::TNoiseRingState) == 36, "a new ring field: hash it");
void Hash(THasher& h, TNoiseRing::TNoiseRingState const& s) {
    h.F32(s.mTime);
    h.F32(s.mRadiusX);
    h.F32(s.mRadiusY);
    h.F32(s.mTestedRadiusX);
    h.F32(s.mTestedRadiusY);
    h.F32(s.mAlpha);
    h.F32(s.mHeldRadius);
    h.I32(s.mWave);
    h.Bool(s.mInBetween);
    h.Bool(s.mSmooch);
}

static_assert(sizeof(TTokenState) == 36, "a new token field: hash it");
// Flirt and celebrity tokens both come through here and look the same to this function. HashRecord
// feeds a tag byte first to tell them apart.
void Hash(THasher& h, TTokenState const& s) {
    h.F32(s.mTravelTime);
    h.F32(s.mOffsetX);
    h.F32(s.mOffsetY);
    h.I32(s.mOriginTable);
    h.I32(s.mTargetTable);
    h.I32(s.mOriginParty);
    h.I32(s.mTargetParty);
    h.I32(s.mPlayer);
    h.Bool(s.mChained);
}

static_assert(sizeof(TSpeakerNoise::TSpeakerNoiseState) == 28, "a new speaker field: hash it");
void Hash(THasher& h, TSpeakerNoise::TSpeakerNoiseState const& s) {
    h.F32(s.mTime);
    h.F32(s.mRadius);
    h.F32(s.mAlpha);
    h.F32(s.mHeldRadius);
    h.F32(s.mDirection);
    h.I32(s.mWave);
    // Fed as a four-byte integer, while the noise ring's field of the same name goes in as one
    // byte. The two must not be merged into one function without changing the hash.
    h.I32(s.mInBetween);
}

static_assert(sizeof(TFireplaceWarmth::TFireplaceWarmthState) == 12,
              "a new warmth field: hash it");
void Hash(THasher& h, TFireplaceWarmth::TFireplaceWarmthState const& s) {
    h.Bool(s.mFired);
    h.F32(s.mReactionDelay);
    h.F32(s.mLifetime);
}

// One record of either form: a tag for the form and the count, then each value.
template <class T, class F>
bool HashAs(THasher& h, TStateBufferBase const* base, F&& each) {
    // The cast succeeds when the record is a TStateBuffer of this T. On a mismatch nothing has
    // been fed yet, so the caller can try the next type without disturbing the hash.
    auto const* record = dynamic_cast<TStateBuffer<T> const*>(base);
    if (!record) {
        return false;
    }
    // A set mOne means a single value, otherwise the record is an array. The tag keeps them apart:
    // a single int 7 feeds 01 07 00 00 00, while an array of one 7 feeds 02 01 00 00 00 07 00 00
    // 00.
    if (record->mOne) {
        h.Byte(1);
        each(*record->mOne);
    } else {
        h.Byte(2);
        // The count marks where the array ends, so values cannot slide from one array into the
        // next unnoticed. An empty array still feeds its tag and a count of 0.
        h.U32(record->mCount);
        for (unsigned i = 0; i < record->mCount; ++i) {
            each(record->mArray[i]);
        }
    }
    // True means that the type matched, even for an empty array, and it ends the search in
    // HashRecord.
    return true;
}

// The held customer's place among the party's own, found through the world's party of that id.
int HeldPlace(TGameData* world, TParty::TPartyState const& s) {
    // The common case needs no search, and its -1 cannot be confused with a place.
    if (!s.mHeldCustomer) {
        return -1;
    }
    for (TParty* party : world->mParties) {
        if (party->mState.mId != s.mId) {
            continue;
        }
        // The search compares addresses and does not look inside the held customer. If the third
        // customer of the party is held, the result is 2; if the pointer is not among them, it is
        // -2.
        auto found = std::find(party->mCustomers.begin(), party->mCustomers.end(),
                               s.mHeldCustomer);
        return found == party->mCustomers.end()
                   ? -2
                   : int(std::distance(party->mCustomers.begin(), found));
    }
    // Reached when no live party has the record's id, for instance when a snapshot is hashed after
    // that party has left the list.
    return -2;
}

// Only the obstacle step writes a single unsigned record.
void HashRecord(THasher& h, TStateBufferBase const* base, TGameData* world) {
    // The type of the value picks the Hash overload at compile time. A new record type thus needs
    // both an overload above and an entry in the chain below.
    auto plain = [&h](auto const& value) { Hash(h, value); };
    auto const* version = dynamic_cast<TStateBuffer<unsigned int> const*>(base);
    // Arrays of unsigned values fail this test and go on to the general entry in the chain, where
    // they are fed unchanged.
    bool const obstacles = version && version->mOne;
    // The difference is fed, not the raw version. A process at version 12 whose level began at 9
    // and another at 5 whose level began at 2 both feed 3. This has to run before the chain, whose
    // unsigned entry would accept the record and feed the raw number.
    if (obstacles && HashAs<unsigned int>(h, base, [&h](unsigned int version) {
            // Counted from the level's start: the process may have built other levels before.
            h.U32(version - TPathfinder::Shared().mLayoutVersionAtLevelStart);
        })) {
        return;
    }
    // The || stops at the first type that matches, so a record is fed once. A record has one
    // concrete buffer type, so the order of the entries affects the time spent and not the hash. A
    // char is converted to uint8_t first, which gives the same byte whether char is signed or not.
    if (HashAs<char>(h, base, [&h](char c) { h.Byte(uint8_t(c)); }) ||
        HashAs<int>(h, base, [&h](int v) { h.I32(v); }) ||
        HashAs<unsigned int>(h, base, [&h](unsigned int v) { h.U32(v); }) ||
        HashAs<TVec2>(h, base, [&h](TVec2 const& v) { h.Vec(v); }) ||
        HashAs<TGameData::TGameDataState>(h, base, plain) ||
        HashAs<TLevelManager::TLevelManagerState>(h, base, plain) ||
        HashAs<TScoreManager::TScoreManagerState>(h, base, plain) ||
        HashAs<TCoinFlip::TCoinFlipState>(h, base, plain) ||
        HashAs<TScoreBubble::TScoreBubbleState>(h, base, plain) ||
        HashAs<TEatingStation::TEatingStationState>(h, base, plain) ||
        HashAs<TChair::TChairState>(h, base, plain) ||
        HashAs<TTicketStation::TTicketStationState>(h, base, plain) ||
        HashAs<TDishCart::TDishCartState>(h, base, plain) ||
        HashAs<TDrinkStation::TDrinkStationState>(h, base, plain) ||
        HashAs<TDessertStation::TDessertStationState>(h, base, plain) ||
        HashAs<TSnackStation::TSnackState>(h, base, plain) ||
        HashAs<TFoodStation::TFoodStationState>(h, base, plain) ||
        HashAs<TBench::TBenchState>(h, base, plain) ||
        HashAs<THighChairStation::THighChairState>(h, base, plain) ||
        HashAs<TFlowerStation::TFlowerState>(h, base, plain) ||
        HashAs<TMopStation::TMopState>(h, base, plain) ||
        HashAs<TPodium::TPodiumState>(h, base, plain) ||
        HashAs<TPhoneStation::TPhoneState>(h, base, plain) ||
        HashAs<TEntertainer::TEntertainerState>(h, base, plain) ||
        HashAs<TEntertainer::TNote>(h, base, plain) ||
        HashAs<TEntertainer::TSavedShow>(h, base, plain) ||
        HashAs<TCookingOrder>(h, base, plain) || HashAs<TOven::TOvenState>(h, base, plain) ||
        HashAs<TYoz::TYozState>(h, base, plain) ||
        HashAs<TYoz::TSavedDestination>(h, base, plain) ||
        HashAs<THostess::THostessState>(h, base, plain) ||
        HashAs<TWalkingStaff::TStaffState>(h, base, plain) ||
        HashAs<TPathfinder::TPathState>(h, base, plain) ||
        HashAs<TParty::TPartyState>(h, base,
                                    [&h, world](TParty::TPartyState const& s) {
                                        // Party records need the live world to turn a pointer into
                                        // a place, which is why HashRecord takes the world as an
                                        // argument.
                                        Hash(h, s, HeldPlace(world, s));
                                    }) ||
        HashAs<TCustomer::TCustomerState>(h, base, plain) ||
        HashAs<THeartFlip::THeartFlipState>(h, base, plain) ||
        HashAs<TInteraction::TInteractionInfo>(h, base, plain) ||
        HashAs<TInteraction::TClassEntry>(h, base, plain) ||
        HashAs<TNoiseRing::TNoiseRingState>(h, base, plain) ||
        HashAs<TFlirtNoise::TFlirtNoiseState>(h, base,
                                              [&h](TTokenState const& s) {
                                                  // Fed before each flirt token, so that a celebrity
                                                  // token with equal fields does not give the same
                                                  // bytes.
                                                  h.Byte(2);
                                                  Hash(h, s);
                                              }) ||
        HashAs<TCelebrityNoise::TCelebrityNoiseState>(h, base,
                                                      [&h](TTokenState const& s) {
                                                          // The counterpart of the flirt tag. The two numbers
                                                          // may be any pair as long as they differ and both
                                                          // machines use the same ones.
                                                          h.Byte(3);
                                                          Hash(h, s);
                                                      }) ||
        HashAs<TSpeakerNoise::TSpeakerNoiseState>(h, base, plain) ||
        HashAs<TFireplaceStation::TFireplaceStationState>(h, base, plain) ||
        HashAs<TFireplaceWarmth::TFireplaceWarmthState>(h, base, plain)) {
        return;
    }
    // A record kind this file does not know: it still counts, so that it is never silently
    // equal, and the debug line names the gap.
    WriteDbg("State hash: a record of a kind the hash does not know");
    // The byte records that something was saved at this place, not what it held. To have its
    // contents compared, the type needs a Hash function and an entry in the chain.
    h.Byte(0xEE);
}

}  // namespace

// Saves the world afresh and hashes the result. steps may be null; otherwise it must have room for
// kNumSaveSteps values and receives one hash per save step, which lets a caller find the first
// step in which two machines differ.
uint64_t TGameData::GetStateHash(uint64_t* steps) {
    TStateList records;
    // Holds, for each step, how many records had been written when it ended. With 1, 4, 4 the
    // first step owns record 0, the second records 1 to 3 and the third none.
    std::vector<size_t> ends;
    SaveGameState(records, &ends);
    THasher whole;
    // The index and the iterator move together over all steps and are not reset, so the list is
    // walked once and a step starts where the one before it stopped.
    size_t index = 0;
    auto record = records.begin();
    for (int step = 0; step < kNumSaveSteps; ++step) {
        // A fresh hasher for each step keeps a difference in one step from spreading into the
        // hashes of the later ones.
        THasher part;
        // If fewer ends than steps were reported, the first step without one takes all the records
        // that remain, and later ones stay empty.
        size_t const end = step < int(ends.size()) ? ends[step] : records.size();
        for (; index < end; ++index, ++record) {
            HashRecord(part, *record, this);
        }
        if (steps) {
            steps[step] = part.mValue;
        }
        // The whole hash is the steps' hashes in order.
        for (int i = 0; i < 8; ++i) {
            // All eight bytes go in, low one first. An empty step adds its starting value too, so
            // the whole hash is always built from kNumSaveSteps times 8 bytes.
            whole.Byte(uint8_t(part.mValue >> (8 * i)));
        }
    }
    // The list holds plain pointers, and this function owns the records it had saved. They are
    // freed after the last one has been hashed.
    for (TStateBufferBase* r : records) {
        delete r;
    }
    return whole.mValue;
}

// Hashes records that the caller saved and still owns; nothing is freed here. They run through one
// hasher without step boundaries, so the result is not comparable with GetStateHash even for the
// same world. Held customers, the podium's waitress and the layout version are resolved against
// the present world, so a snapshot hashed later can give another value than when it was taken.
uint64_t TGameData::GetSnapshotHash(TStateList const& records) {
    THasher h;
    for (TStateBufferBase const* record : records) {
        HashRecord(h, record, this);
    }
    return h.mValue;
}
