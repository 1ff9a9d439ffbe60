// The waitress a player controls. She carries items in up to six hand slots, keeps a queue of
// stations to visit in click order, walks to each along a path of her own pathfinder and on
// arrival hands over to the station, which takes items from her hands or gives her new ones.
// Food stations give her two timed power-ups: a dash and four hands.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "base/str.h"
#include "base/vec.h"
#include "people/paper_doll.h"
#include "people/pathfinder.h"
#include "play/state_buffer.h"
#include "stations/sorted_object.h"

class IStation;
class TAnimatedSprite;
class TEatingStation;
class TFoodStation;
class TFoodTray;
class TGameData;
class TScoreManager;
class TSound;
class TTask;
class TTextGraphic;
class TTexture;
class TTutorial;
class TXmlNode;
class TYozHelper;

enum ECarryables : int32_t {
    kCarryNothing = 0,
    kCarryTicket = 1,
    kCarryFood = 2,
    kCarryDishes = 3,
    kCarryDrinks = 4,
    kCarryDessert = 5,
    kCarryHighChair = 6,
    kCarryMop = 7,
    kCarrySnack = 8,
    kCarryCamera = 9,
    kCarryFlowers = 10,
    kNumCarryables = 11,
};

typedef std::list<IStation*> TStationList;

int countRepeats(IStation* station, TStationList const* list);

class TYoz final : public TSortedObject {
public:
    static constexpr int kNumHands = 6;
    static constexpr int kNormalHands = 2;
    static constexpr int kFourHands = 4;

    struct THandState {
        ECarryables mKind = kCarryNothing;
        int32_t mParam = -1;
        int32_t mExtra = -1;
        TTexture* mProp = nullptr;
        TAnimatedSprite* mAnimation = nullptr;
        TFoodTray* mTray = nullptr;
    };

    struct TDestination {
        IStation* mStation = nullptr;
        uint8_t mDetail = 0;
    };

    // A queued destination in a snapshot: stations are named by id, as a rollback may cross a
    // rebuilt station list.
    struct TSavedDestination {
        uint16_t mStationId = 0;
        uint8_t mDetail = 0;
    };

    // Facings.
    enum { kFacingDown = 0, kFacingLeft = 1, kFacingRight = 2, kFacingUp = 3, kFacingIdle = 4 };

    struct TYozState {
        int32_t mFacing = kFacingDown;
        THandState mHands[kNumHands];
        float mIdleTime = 0;
        TVec2 mPosition;
        float mBaseSpeed = 300.0f;
        float mSpeedMultiplier = 1.0f;
        float mDashMultiplier = 0;
        float mDashTime = 0;
        float mFourHandTime = 0;
        bool mAtPodium = false;
        bool mOnPhone = false;
        int32_t mActiveHands = kNormalHands;
        int32_t mHighChairBoost = 0;
        bool mOpponentClothing = false;
        bool mTableTypeFlag = false;
        bool mPaused = false;
        float mPauseTime = 0;
        float mSpeechTime = 0;
        ECarryables mPauseItem = kCarryNothing;
        int32_t mCurrentStation = -1;
    };

    // configuration: "config/global.xml" (may be null); world: null outside a level.
    TYoz(TXmlNode* configuration, TGameData* world, bool unused, int player,
         bool opponentClothing);
    ~TYoz();
    TYoz(TYoz const&) = delete;
    TYoz& operator=(TYoz const&) = delete;

    // Life cycle.
    void Reset();
    // True exactly when she arrived at a station in this step and another is still queued.
    bool Update(float dt, TStationList* stations, std::list<TEatingStation*>* tables,
                TScoreManager* score, TTutorial* tutorial);
    int GetSortValue() override;
    void Draw() override;
    void SaveState(TStateList& records) const;
    bool RestoreState(TStateCursor& at);

    // Hands.
    bool PickupItem(ECarryables kind, int param, int extra);
    int DropItem(ECarryables kind, int param, int* extra);
    bool CarryingItem(ECarryables kind, int param) const;
    int NumCarrying(ECarryables kind) const;
    int NumActiveHands() const;
    bool HasItem() const;
    int NumHelperHands() const;
    THandState* HelperHandStates();
    // What her helper shows: the occupied slots after those she draws herself (two, or four
    // during the four-hand power), and the first of them (null when there are none).
    int HelperItemCount() const;
    THandState* HelperItemSlots();
    void UseMop();

    // Destinations.
    void AddDestination(IStation* station, TStationList* stations, unsigned char detail);
    IStation* GetNextDestination() const;
    bool IsStationQueued(IStation* station) const;
    // Forgets the visits to stations no longer in the lists (a bar's sections merged away):
    // when the one she walks to is gone, she heads for the next or stands where she is.
    void DropGoneDestinations(TStationList* stations);
    IStation* FindStation(int id, TStationList* stations) const;
    bool ValidStation(IStation* station, TStationList* stations) const;
    void ResetTables();
    TPoint OffsetStandPoint(TPoint point) const;

    // Power-ups and states.
    void EatDashBar(float multiplier, float seconds);
    void Get4HandPower(float seconds);
    void PauseMotion(float seconds, ECarryables item);
    void AtPodium(bool atPodium, bool animate);
    void StopPodiumAnim();
    void TalkingOnPhone(bool talking);
    void TriggerSpeech(str text);

    // Animation on her doll.
    void StartAnim(str name);
    void PlayAnim(str name) { StartAnim(name); }
    void SetupUpperAnim(bool standing);
    // True while her doll's body plays an animation.
    bool AnimationPlaying();
    void SetCurrentFrame(int frame);
    void UploadToVRAM();

    // Looks: dressing from the profile, the opponent's clothing or the model's defaults.
    void ApplyClothing();
    void ReleaseClothing();
    void TurnOnOpponentClothing();
    TRect BoundingBox() const;
    void PrepareForDraw();
    // False while her podium animation plays at the podium.
    bool DrawYoz(float scale);
    // Checkmarks on the stations queued, then on those of the pending clicks (may be null).
    void DrawDestinations(TStationList* stations, TStationList* pending);
    void MakeHeadShot();
    void DrawHeadShot();
    boost::shared_ptr<TTexture> GetHeadShot() const { return mHeadShot; }
    TVec2 GetHeadShotAnchor() const { return mHeadShotAnchor; }
    TPaperDoll& GetDoll() { return mDoll; }
    // Where a carried item of that slot is drawn; false when it is not drawn.
    bool ItemPoint(int slot, int occupiedBefore, TVec2* point);

    void SetFoodStations(std::list<TFoodStation*>* foodStations) { mFoodStations = foodStations; }
    void SetTables(std::list<TEatingStation*>* tables) { mTables = tables; }
    void SetTableType(bool splitTables);

    std::list<TDestination> const& GetDestinations() const { return mDestinations; }
    TPathfinder& GetPathfinder() { return mPathfinder; }
    TVec2 GetStartLocation() const;
    str GetCurrentAnim() const { return mCurrentAnim; }
    TTextGraphic* GetSpeechText() const { return mSpeechText; }
    boost::shared_ptr<TTexture> GetProp(ECarryables kind) const;
    boost::shared_ptr<TAnimatedSprite> GetCameraFlash() const { return mCameraFlash; }

    // Hands in use now: 2, or 4 during the four-hand power, each with her helper's extra hands.
    int UsableHands() const;
    // Her helper's extra hands; 0 without a helper.
    int HelperExtraHands() const;
    // Null when the restaurant gives her none.
    TYozHelper* GetHelper() const { return mHelper.get(); }
    // Runs the station's Lua OnEnter after an arrival that leaves more to do.
    void RunOnEnter(int stationId);

    // Read directly by stations and the game's Lua interface.
    TYozState mState;

private:
    void LoadProps();
    // The slots she draws herself: her active hands less her helper's.
    int OwnDrawnHands() const;
    void MakeHeadShotTexture();
    void LoadSpeech();
    void StartPathTo(IStation* station, TStationList* stations);
    void ClearHand(THandState& hand);
    void EmptyQueue() { mDestinations.clear(); }
    void Arrive(TStationList* stations, TScoreManager* score, TTutorial* tutorial,
                bool* result);
    // The pose she takes when her walking is done.
    void Rest();

    std::list<TFoodStation*>* mFoodStations;
    std::list<TEatingStation*>* mTables;
    TPaperDoll mDoll;
    // Walks behind her and shows what she holds beyond her first two hands.
    std::unique_ptr<TYozHelper> mHelper;
    boost::shared_ptr<TAnimatedSprite> mCameraFlash;
    boost::shared_ptr<TTexture> mProps[kNumCarryables];
    boost::shared_ptr<TTexture> mCheckmark;
    // The tray every dish she carries is drawn on.
    std::unique_ptr<TFoodTray> mFoodTray;
    TPathfinder mPathfinder;
    std::list<TDestination> mDestinations;
    TTask* mRefreshTask;
    boost::shared_ptr<TSound> mCameraSound;
    TGameData* mWorld;

public:
    int mPlayer;

private:
    str mCurrentAnim;
    int mCurrentFrame;
    boost::shared_ptr<TTexture> mHeadShot;
    TVec2 mHeadShotAnchor;
    boost::shared_ptr<TTexture> mSpeechBubble;
    TTextGraphic* mSpeechText;
};
