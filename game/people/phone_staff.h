// The staff the phone calls for a while: the hostess keeps the podium charging; the drink
// server carries drinks from the drink station to the unhappiest party; the bus boy collects
// checks, clears dirty tables and takes the dishes to the dish cart. Each arrives and leaves
// in a puff. The world makes one of each with itself; their records join the waitresses' in
// a snapshot, so that a rollback replays them on the world it restores.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "base/vec.h"
#include "people/pathfinder.h"
#include "play/state_buffer.h"
#include "stations/sorted_object.h"

class TAnimatedSprite;
class TDishCart;
class TDrinkStation;
class TEatingStation;
class TPodium;
class TScoreManager;
class TTexture;
class TXmlNode;

class THostess : public TSortedObject {
public:
    // She stands this far to the right of the podium's standing spot.
    static constexpr float kPodiumOffset = 5.0f;

    struct THostessState {
        bool mActive = false;
        float mTimeLeft = 0;
        TVec2 mPosition;
    };

    THostess();
    virtual ~THostess();
    THostess(THostess const&) = delete;
    THostess& operator=(THostess const&) = delete;

    bool Available();
    void Activate(float seconds);
    void Reset();
    void Update(float dt);
    bool IsActive() const { return mState.mActive; }

    int GetSortValue() override { return int(mState.mPosition.y); }
    void Draw() override;

    void SaveState(TStateList& records) const { SaveStateRecord(records, mState); }
    bool RestoreState(TStateCursor& at);

    boost::shared_ptr<TAnimatedSprite> mIdle;
    boost::shared_ptr<TAnimatedSprite> mPoof;
    TVec2 mPoofPosition;
    TPodium* mPodium;
    THostessState mState;
};

// The drink server and the bus boy: one figure that walks its own paths with an upper and a
// lower body and carries items in its hands.
class TWalkingStaff : public TSortedObject {
public:
    // Directions: walking down the screen, towards smaller x (drawn mirrored), towards larger
    // x, up the screen.
    enum EDirection : int32_t { kForward = 0, kLeft = 1, kRight = 2, kBackward = 3 };
    static constexpr float kDefaultSpeed = 300.0f;

    struct TStaffState {
        bool mActive = false;
        float mTimeLeft = 0;
        // Walking to the drop point: the drink station, or the dish cart.
        bool mHeading = false;
        bool mAtStation = false;
        int32_t mDirection = kForward;
        int32_t mItems = 0;
        // The target table's station id, or -1.
        int32_t mTarget = -1;
        TVec2 mPosition;
        // The player whose call brought the figure.
        int32_t mCaller = 0;
    };

    // globals: the parsed "config/global.xml" (may be null), for "waiterSpeed".
    TWalkingStaff(TXmlNode* globals, char const* owner);
    virtual ~TWalkingStaff();
    TWalkingStaff(TWalkingStaff const&) = delete;
    TWalkingStaff& operator=(TWalkingStaff const&) = delete;

    // Arrives in a puff at (x, y) for that many seconds.
    void Activate(float x, float y, float seconds);
    void Reset();
    bool IsActive() const { return mState.mActive; }

    int GetSortValue() override { return int(mState.mPosition.y); }
    void Draw() override;

    void SaveState(TStateList& records) const;
    // The target is looked up by id among the tables; false when the records are not the
    // ones SaveState wrote.
    bool RestoreState(TStateCursor& at, std::list<TEatingStation*>* tables);

    // The upper body's name while walking in the direction with so many items.
    static str WalkingUpper(int direction, int items);
    static str WalkingLower(int direction);
    // The direction of a step from one point to the next.
    static int StepDirection(TVec2 from, TVec2 to);
    // Where the item of hand slot (0 or 1) is drawn; false without that hand's anchor.
    bool ItemPoint(int slot, TVec2* point) const;

    boost::shared_ptr<TAnimatedSprite> mUpper;
    boost::shared_ptr<TAnimatedSprite> mLower;
    boost::shared_ptr<TAnimatedSprite> mIdle;
    boost::shared_ptr<TAnimatedSprite> mPoof;
    TVec2 mPoofPosition;
    boost::shared_ptr<TTexture> mItemTexture;
    TPathfinder mPathfinder;
    float mSpeed;
    TEatingStation* mTarget;
    TStaffState mState;

protected:
    // The standing animations for the items in hand.
    virtual void PlayStanding();
    // One step along the path; true when its end is reached.
    bool Walk(float dt);
    void StartPath(TPoint to);
    // The target is forgotten when it is no longer among the tables.
    bool ForgetGoneTarget(std::list<TEatingStation*>* tables);
    void SetTarget(TEatingStation* table);
    void Leave();
};

class TDrinkServer final : public TWalkingStaff {
public:
    explicit TDrinkServer(TXmlNode* globals);

    bool Available();
    void Update(float dt, std::list<TEatingStation*>* tables);

    TDrinkStation* mDrinkStation;

protected:
    void PlayStanding() override;

private:
    // The table of the party with strictly the fewest hearts below 10, skipping drinking
    // parties; null when none.
    TEatingStation* ChooseTable(std::list<TEatingStation*>* tables) const;
};

class TBusBoy final : public TWalkingStaff {
public:
    explicit TBusBoy(TXmlNode* globals);

    bool Available();
    // caller: the player whose call brought him; he collects checks for that player.
    void Activate(float x, float y, float seconds, int caller);
    void Update(float dt, std::list<TEatingStation*>* tables, TDishCart* cart);

    // Where the checks he collects count as tables served; set by the level world.
    TScoreManager* mScores = nullptr;
};
