// The helper waitress: a second paper doll that walks behind her waitress along the waitress's
// paths and shows the items the waitress holds beyond her first two hands. The robot helper is
// dressed from an outfit description the waitress hands over; the grandmother from her own.
// The helper takes no orders of its own and is never part of a level snapshot.
#pragma once

#include "base/rect.h"
#include "base/str.h"
#include "base/task.h"
#include "base/vec.h"
#include "people/paper_doll.h"
#include "people/pathfinder.h"
#include "people/yoz.h"
#include "stations/sorted_object.h"

class TXmlNode;
class TYozHelperRefresh;

class TYozHelper : public TSortedObject {
public:
    static constexpr int kExtraHands = 2;
    // She stands this far to the right of her waitress.
    static constexpr float kSideOffset = 35.0f;
    // An end point beside the waitress that is occupied moves this far up.
    static constexpr float kOccupiedLift = 20.0f;
    // Her feet, where she walks the grid from, are this far below the drawing point.
    static constexpr float kFeetOffset = 20.0f;
    static constexpr float kIdleSeconds = 4.0f;
    static constexpr float kFlashLift = 11.0f;

    // Facings, as the waitress's.
    enum { kFacingDown = 0, kFacingLeft = 1, kFacingRight = 2, kFacingUp = 3, kFacingIdle = 4 };

    TYozHelper(bool follows, int player);
    TYozHelper(TYozHelper const&) = delete;
    TYozHelper& operator=(TYozHelper const&) = delete;

    int GetSortValue() override;
    void Draw() override;
    virtual ~TYozHelper();
    virtual void Reset();
    // One step: walking her path at the speed given, her pose for the items shown.
    virtual void Update(float dt, float speed, int items);
    virtual void ApplyClothing();
    virtual void SetupUpperAnim(bool standing, int items);
    virtual TRect BoundingBox() const;
    virtual bool IsAnimPlaying();
    virtual void PlayIdleAnim();

    // Not owned; it must outlive her use of it.
    void SetModelConfig(TXmlNode* config) { mModelConfig = config; }
    void SetLocation(TVec2 point);
    // Appends the waitress's computed path and her own end point beside its destination.
    void FollowPath(TPathfinder const& path);
    // The waitress is about to walk a new route: her own end point of the old one goes.
    void NewPathAvailable();
    // The waitress's slots from her third on, and how many of them are occupied.
    void SetItems(int count, TYoz::THandState const* slots) {
        mItemsShown = count;
        mItems = slots;
    }
    void SetTableType(bool splitTables) { mTableTypeFlag = splitTables; }

    int GetExtraHands() const { return mExtraHands; }
    bool IsFollowing() const { return mFollowing; }
    int GetDirection() const { return mDirection; }
    void SetDirection(int direction) { mDirection = direction; }
    TVec2 GetPosition() const { return mPosition; }
    float GetIdleTime() const { return mIdleTime; }
    int GetItemsShown() const { return mItemsShown; }
    str GetCurrentAnim() const { return mCurrentAnim; }
    TPathfinder& GetPathfinder() { return mPathfinder; }
    TPaperDoll& GetDoll() { return mDoll; }
    int GetPlayer() const { return mPlayer; }
    // Where the item of her slot i is drawn; false without that hand's anchor.
    bool ItemPoint(int slot, TVec2* point) const;

protected:
    void StartAnim(str name);

private:
    int mDirection;
    TVec2 mPosition;
    int mExtraHands;
    int mItemsShown;
    TYoz::THandState const* mItems;
    bool mTableTypeFlag;
    TPathfinder mPathfinder;
    bool mFollowing;
    // Whether the last point of her path is her own end point beside the waitress.
    bool mEndPointQueued;
    float mIdleTime;
    TYozHelperRefresh* mRefreshListener;
    TPaperDoll mDoll;
    TXmlNode* mModelConfig;
    int mPlayer;
    // What the body plays, so that dressing again after lost textures goes on with it.
    str mCurrentAnim;
};

// The grandmother: the helper in her own built-in outfit.
class TGrandma final : public TYozHelper {
public:
    TGrandma(bool follows, int player);
    ~TGrandma() override;
    // The outfit node all grandmothers share, parsed on first use.
    static TXmlNode* Outfit();
    static char const* const kOutfitText;
};

// After the textures were lost the platform runs its refresh listeners: this one dresses the
// helper again.
class TYozHelperRefresh : public TTask {
public:
    explicit TYozHelperRefresh(TYozHelper* helper) : mHelper(helper) {}
    bool DoTask() override;

private:
    TYozHelper* mHelper;
};
