// One seat of an eating station: where it stands and which way it faces, whether a customer
// sits on it, its colour and colour chain, its look per upgrade level, and the high chair with
// a baby that the waitress may put on it. A chair keeps the colour of the last customer who sat
// on it; the next customer of that colour raises its chain and earns a chair bonus, and the
// chain shows as a small flag with "x2", "x3" ... while the table is free.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "base/str.h"
#include "play/state_buffer.h"

class TAnimatedSprite;
class TAnimatedTexture;
class TScoreManager;
class TTextGraphic;
class TTexture;

class TChair {
public:
    static constexpr int kNumLooks = 4;
    static constexpr int kNumFlags = 5;
    // Chairs of these colours suit everybody; they count chains but show no flag.
    static constexpr int kGrey = 5;
    static constexpr int kNoColor = 6;

    struct TChairState {
        uint8_t mMood = 1;
        uint8_t mHighChair = 0;
        uint8_t mFlipped = 0;
        uint8_t mOccupied = 0;
        uint8_t mShowChain = 1;
        int32_t mColor = kNoColor;
        int32_t mChain = 0;
        int32_t mUpgrade = 0;
        int32_t mBabyColor = 0;
    };

    // A folder holding "barstool" gives a bar stool: one look, no baby.
    TChair(str folder, int colour, int number);
    ~TChair();
    TChair(TChair const&) = delete;
    TChair& operator=(TChair const&) = delete;

    void SetLocation(TPoint const& location) { mLocation = location; }
    void SetFlipped(bool flipped) { mState.mFlipped = flipped; }
    void Occupy(bool occupied) { mState.mOccupied = occupied; }
    TPoint GetLocation(bool* flipped) const;
    // Where a customer sits: the location plus the sit offset, its x negated when flipped.
    TPoint GetSitLocation(bool* flipped) const;
    // Every frame box of the chair animation around the location; empty at the location
    // without the animation.
    TRect BoundingBox() const;
    // 0..3; anything else is ignored.
    void SetChairUpgrade(int level);

    // One step of the colour chain; true when a chain bonus was scored.
    bool SetColor(int player, int colour, TScoreManager* score);
    void SetChairMood(bool happy);
    // A finished "Sad" brings the baby back to "Happy".
    void UpdateChairMood();

    void SaveState(TStateList& records) { SaveStateRecord(records, mState); }
    bool RestoreState(TStateCursor& at);

    // The second value is not used.
    void Draw(float fade, float second);

    int GetColor() const { return mState.mColor; }
    int GetChain() const { return mState.mChain; }
    bool IsOccupied() const { return mState.mOccupied != 0; }
    bool IsFlipped() const { return mState.mFlipped != 0; }
    bool HasHighChair() const { return mState.mHighChair != 0; }
    int GetNumber() const { return mNumber; }

    TPoint mLocation;
    int mNumber;
    TPoint mSitOffset;
    TPoint mFlagOffset;
    TPoint mTextOffset;
    boost::shared_ptr<TTexture> mBaseLooks[kNumLooks];
    boost::shared_ptr<TTexture> mTintLooks[kNumLooks];
    boost::shared_ptr<TAnimatedTexture> mAnim;
    // Null for bar stools.
    boost::shared_ptr<TAnimatedSprite> mBaby;
    boost::shared_ptr<TAnimatedSprite> mBabyTint;
    boost::shared_ptr<TTexture> mFlags[kNumFlags];
    TTextGraphic* mChainText;
    TChairState mState;
};

// Chairs further back (smaller y, signed) first.
struct SChairSort {
    bool operator()(TChair const* a, TChair const* b) const {
        return a->mLocation.y < b->mLocation.y;
    }
};
