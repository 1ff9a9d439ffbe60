// The music of a restaurant: a radio (kind 0), a stereo (1) or a live entertainer with a prop
// (2). While on it sends a group of six notes to every table at a fixed interval; when a
// group has landed, the party seated there gains a heart. An upgrade switches a radio or
// stereo on for the whole level; a phone call brings the live entertainer for a while, after
// which what played before comes back.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "stations/station.h"

class TAnimatedSprite;
class TTexture;
class TXmlNode;

class TEntertainer : public IStation {
public:
    static constexpr int kNotesPerGroup = 6;
    // Pixels a second.
    static constexpr float kNoteSpeed = 250.0f;

    enum EKind : int32_t { kRadio = 0, kStereo = 1, kLive = 2 };

    // One group of notes aimed at one eating station, named by its station id so that a
    // group never holds a station that is gone.
    struct TNote {
        uint16_t mTarget = 0;
        float mX[kNotesPerGroup] = {};
        float mY[kNotesPerGroup] = {};
        float mDrawX[kNotesPerGroup] = {};
        float mDrawY[kNotesPerGroup] = {};
        float mAngle = 0;
        bool mFlipped = false;
        float mDirY = 0;
        float mDirX = 0;
        float mRange = 0;
        float mScale[kNotesPerGroup] = {};
        float mAlpha[kNotesPerGroup] = {};
        bool mActive[kNotesPerGroup] = {};
    };

    struct TEntertainerState {
        TVec2 mPosition{700, 500};
        TVec2 mSecondPosition{700, 500};
        TVec2 mNoteOrigin{700, 500};
        bool mOn = false;
        bool mClicked = false;
        int32_t mKind = kLive;
        float mNoteInterval = 5.0f;
        float mDefaultNoteInterval = 5.0f;
        float mLaunchCountdown = 0;
        float mShowTimeLeft = 0;
        bool mPermanent = false;
        TVec2 mPoofPosition{0, 0};
    };

    // What a running phone-called show keeps of what played before it, in a snapshot.
    struct TSavedShow {
        int32_t mSaved = 0;
        TEntertainerState mState;
    };

    TEntertainer(TXmlNode* document, TVec2 location, TVec2 propLocation);
    ~TEntertainer() override;

    void Reset();
    // A radio or stereo for the whole level, launching every interval seconds.
    void EnableEntertainer(int kind, float interval);
    // The live show for that many seconds; what ran before comes back at its end.
    void Activate(float seconds);
    bool Available();
    void SetPositions();
    void LaunchNotes(std::list<TEatingStation*>* stations);
    void Update(float dt);
    void DrawNotes();
    // A level start: a show's saved state belongs to the level that ended.
    void ForgetSavedStates();
    bool HasSavedState() const { return !mSavedStates.empty(); }

    // IStation.
    int GetSortValue() override { return int(mState.mPosition.y); }
    void Draw() override;
    TPoint GetStandingSpot() override;
    TPoint GetCheckmarkSpot() override { return GetStandingSpot(); }
    bool HitTest(int player, TPoint const& point, TTutorial* tutorial,
                 unsigned char* detail) override;
    bool ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                          unsigned char detail) override;
    void SaveState(TStateList& records) override;
    bool RestoreState(TStateCursor& at) override;

    std::list<TNote> mNotes;
    std::list<TEatingStation*>* mEatingStations;
    boost::shared_ptr<TAnimatedSprite> mLive[2];
    boost::shared_ptr<TTexture> mStereoTexture;
    boost::shared_ptr<TTexture> mRadioTexture;
    boost::shared_ptr<TTexture> mPropTexture;
    boost::shared_ptr<TAnimatedSprite> mPoof;
    TVec2 mLocation;
    TVec2 mPropLocation;
    boost::shared_ptr<TTexture> mNoteTextures[kNotesPerGroup];
    TEntertainerState mState;
    // The state before a phone-called show, while one runs.
    TStateList mSavedStates;

private:
    TEatingStation* FindTarget(uint16_t id) const;
    // Moves the group's notes; true when none of them moved.
    bool Fly(TNote& note, TEatingStation* target, float step);
    void DropGoneTargets();
    void PlayPoof();
};
