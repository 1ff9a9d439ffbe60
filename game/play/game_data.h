// The world of one level: the restaurant scene, the stations, tables, bars and joined tables,
// the parties and their line, the waitresses and the other staff, the interaction effects,
// the level manager, the score manager and the computer players, and the level's scalar state
// that every snapshot copies whole. The game window creates one world with itself and sets it
// up again for every level; the level editor uses the bare form.
//
// The world's fixed orders (construction, the level set-up, the station list, destruction)
// are each written once, as an ordered list naming every object. An object whose class is not
// part of the game yet is kept as a null pointer and skipped at its place in those lists.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "base/str.h"
#include "base/vec.h"
#include "levels/career_choices.h"
#include "people/interaction.h"
#include "play/state_buffer.h"
#include "play/tutorial.h"

class IStation;
class TAutoPilot;
class TBar;
class TBench;
class TBusBoy;
class TChef;
class TCounter;
class TDessertStation;
class TDishCart;
class TDrinkServer;
class TDrinkStation;
class TEatingStation;
class TEntertainer;
class TFireplaceStation;
class TFlowerStation;
class TFoodStation;
class THighChairStation;
class THostess;
class TJoinedTable;
class TLevelManager;
class TMopStation;
class TOven;
class TParty;
class TPhoneStation;
class TPodium;
class TRestaurant;
class TScoreManager;
class TSimpleStation;
class TSnackStation;
class TSortedObject;
class TSound;
class TTable;
class TTextGraphic;
class TTexture;
class TTicketStation;
class TXmlNode;
class TYoz;

class TGameData {
public:
    static constexpr int kNumPlayers = 2;
    // Drink station, entertainer, dessert, snack, flower, high chair, fireplace, mop, bench,
    // phone, podium.
    static constexpr int kNumOptionalStations = 11;
    static constexpr int kNumPartyKinds = 9;
    static constexpr int kNumNoticeTimers = 3;
    // Station clicks wait this long in any two-player game, so both machines play them alike.
    static constexpr int kTwoPlayerClickDelay = 128;
    // The computer player's events are due this long after the game clock.
    static constexpr unsigned kEventLead = 32;

    // The world's scalar state: a plain record, copied whole into every snapshot.
    struct TGameDataState {
        int32_t mStars = 0;
        float mStateTime = 0;
        float mNoticeTimers[kNumNoticeTimers] = {0, 0, 0};
        bool mShakeEnabled = false;
        bool mShaking = false;
        bool mEventAnimPlaying = false;
        float mShakeCountdown = 0;
        float mShakeFreq = 0;
        float mShakeLength = 0;
        float mShakeSpill = 0;
        TVec2 mClosedSignPos;
        float mClosingIdleTime = 0;
        float mClosingTime = 10.0f;
        float mLevelProgress = 0;
        int32_t mBenchHeartBoost = 0;
        float mBenchPatienceFactor = 1.0f;
        bool mRestarted = false;
        bool mPrevStationFlags[kNumOptionalStations] = {};
        int32_t mPrevBackgroundState = 0;
        bool mHasComputerOpponent = false;
        int32_t mChairUpgrade = 0;
        int32_t mPartyTypeCounts[kNumPartyKinds] = {};
        float mPlayTime = 0;
        uint32_t mLevelStartStamp = 0;
        float mPausedTime = 0;
        uint32_t mPauseStamp = 0;
        uint32_t mGameOverStamp = 0;
        bool mLevelEnded = false;
        bool mOpponentStarted = false;
        float mBumpCooldown = 0;
        float mCacheClearTimer = 0;
    };

    // The game window's world. globals is the parsed "config/global.xml" (null or empty: every
    // value takes its default); online is true for a two-player game over the network.
    TGameData(TXmlNode* globals, int localPlayer, int otherPlayer, bool online);
    // The level editor's bare world: empty lists, null objects, both players -1.
    TGameData();
    ~TGameData();
    TGameData(TGameData const&) = delete;
    TGameData& operator=(TGameData const&) = delete;

    // Life.
    void InitForLevel(TXmlNode* globals);
    void ClearLevelData();
    // When play starts: when the oven offers its power-ups.
    void PickRandomEventTimes();

    // Station lists, tables and the line.
    void BuildStationList();
    // After stations were deleted (a bar's merge): the waitresses forget their visits to them.
    void DropVisitsToGoneStations();
    void UpdateTables();
    void AdjustQueue();
    void BuildJoinedTables();
    void AmmendJoinedTables(TTable* added);
    void ActivateJoinedTable(TJoinedTable* joined, bool skipGridUpdate);
    void DeactivateJoinedTable(TJoinedTable* joined, bool skipGridUpdate);
    void DestroyJoinedTables();
    void CheckForEmptyJoinedTables();
    bool IsJoinedTableAvailable(TJoinedTable* joined);
    // The joined table that station is, or null.
    TJoinedTable* FindJoinedTable(TEatingStation* station);
    // Food stations first, then mStations; null for an id no station has.
    IStation* FindStation(uint16_t id);
    // Hides the party; the table has no effect.
    void PartyLeftTable(TParty* party, TEatingStation* table);

    // Questions.
    int GetNextClickDelay();
    uint32_t GetNextEventTime();
    bool DrawYozs();
    bool DrawNewItems();

    // Event handlers: the event queue plays every event into one of these. Players other than
    // 0 and 1 change nothing.
    void HandleSeatParty(int player, uint16_t partyId, uint16_t tableId, uint8_t seat);
    void HandleStationClickEvent(int player, uint16_t stationId, uint8_t detail);
    void HandlePickupParty(int player, uint16_t partyId);
    void HandleReleaseParty(int player, uint16_t partyId);
    void HandleBenchParty(int player, uint16_t partyId);

    // Snapshots (game_data_snapshot.cpp): the world's records in one fixed order of steps.
    static constexpr int kNumSaveSteps = 13;
    static char const* const kSaveStepNames[kNumSaveSteps];
    void SaveGameState(TStateList& records);
    // stepEnds (may be null) receives the number of records written after each step.
    void SaveGameState(TStateList& records, std::vector<size_t>* stepEnds);
    // False, with a debug line naming the step, when the records are not what SaveGameState
    // writes; the world is then not the snapshot's.
    bool RestoreGameState(TStateList const& records);
    void SaveQueueState(TStateList& records);
    bool RestoreQueueState(TStateCursor& at);
    // The 64-bit hash of what SaveGameState writes, field by field (game_data_hash.cpp);
    // steps, when given, receives one value per save step (kNumSaveSteps of them), so that
    // two worlds that differ name the step where they differ.
    uint64_t GetStateHash(uint64_t* steps);
    // The same fields of a snapshot's records, fed in one sequence (its own value, not the
    // world's hash), so that two snapshots can be compared without restoring them.
    uint64_t GetSnapshotHash(TStateList const& records);

    // Seating tests.
    bool CanPartySitAtTable(TParty* party, TEatingStation* table, bool checkSeats, int player,
                            bool checkHidden);
    // Whether a party of this size could sit in every player's part of the floor.
    bool CanSitParty(int partySize);

    // The party held by the local player's mouse and its try-out over a table.
    void LetGoOfCustomers();
    void StopTryingOutParty();
    void ValidateTryoutParty();
    void ValidateMovingParty();

    // The values "config/global.xml" gives the world, with their defaults.
    struct TGlobalValues {
        float mHighChairPatience = 1.0f;
        int32_t mTableMergeDistance = 0;
        float mFoodReadyTime = 2.0f;
        float mDrinkRefreshTime = 10.0f;
        int32_t mDrinkMood = 0;
        float mFlowerRefreshTime = 10.0f;
        int32_t mFlowerMood = 0;
        float mWarmthRefreshTime = 10.0f;
        int32_t mWarmthMood = 0;
        float mWarmthDuration = 20.0f;
        float mWarmthReactDelay = 0.8f;
        float mWarmthRange = 100.0f;
    };
    TGlobalValues const& GetGlobalValues() const { return mGlobals; }

    // Small rules of the world, apart from any world so that they can be checked alone.
    // The rectangle the waiting line blocks for walking, normalised on both axes: start
    // (x, y), at most maxLength parties spaced by spacing, parties of up to maxParty.
    static TRect QueueBlockingRect(TVec2 start, int maxLength, TVec2 spacing, int maxParty);
    // The line spot of place n (0 at the start): each spacing component truncated first.
    static TPoint QueueSpot(TVec2 start, TVec2 spacing, int n);
    // The power-up period in whole seconds for a scheduled length in seconds, never below 1.
    static unsigned EventPeriod(float scheduledSeconds, bool twoPlayers);
    // Whether the drink, flower, bench, phone, podium and fireplace may appear.
    static bool ExtrasAllowed(int gameMode, bool twoPlayers);

    // Fields, in their fixed order.
    TScoreManager* mScoreManager;
    int mMouseMode;
    TRestaurant* mRestaurant;
    TPoint mMousePoint;
    int mGameState;
    std::list<TParty*> mParties;
    std::list<TParty*> mLine;
    std::list<TTable*> mTables;
    std::vector<TBar*> mBars;
    std::list<TJoinedTable*> mJoinedTables;
    TYoz* mYoz[kNumPlayers];
    TTicketStation* mTicketStation;
    TDrinkStation* mDrinkStation;
    TDessertStation* mDessertStation;
    TSnackStation* mSnackStation;
    TFlowerStation* mFlowerStation;
    THighChairStation* mHighChairStation;
    TMopStation* mMopStation;
    TBench* mBench;
    TPhoneStation* mPhoneStation;
    TPodium* mPodium;
    TChef* mChef;
    TDishCart* mDishCart;
    TFireplaceStation* mFireplaceStation;
    std::list<TSimpleStation*> mSimpleStations;
    TTutorial mTutorial;
    TCounter* mCounter;
    uint32_t mLastFrameTime;
    TLevelManager* mLevelManager;
    std::list<IStation*> mStations;
    std::list<TEatingStation*> mEatingStations;
    TOven* mOven;
    std::list<TFoodStation*> mFoodStations;
    std::vector<TSortedObject*> mSortedObjects;
    int mTableMergeDistance;
    boost::shared_ptr<TSound> mSeatSound;
    TBusBoy* mBusBoy;
    TEntertainer* mEntertainer;
    THostess* mHostess;
    TDrinkServer* mDrinkServer;
    int mLocalPlayer;
    int mOtherPlayer;
    boost::shared_ptr<TTexture> mClosedSignTexture;
    TTextGraphic* mNoticeText;
    TTextGraphic* mClosedText;
    str mOutlineOpen;
    str mOutlineClose;
    TInteractionList mInteractions;
    TPoint mHeldPartyHome;
    TPoint mGrabOffset;
    bool mHeldFromBench;
    TParty* mHeldParty;
    TEatingStation* mTryoutTable;
    TAutoPilot* mAutoPilot[kNumPlayers];
    TCareerChoices mCareerChoices;
    TGameDataState mState;

private:
    TParty* FindLineParty(uint16_t id);
    TEatingStation* FindEatingStation(uint16_t id);
    static bool ValidPlayer(int player, char const* event);
    // The station-id counter and the bars' sections of a snapshot, made to match.
    bool RestoreBarSections(TStateCursor& at);
    // Two tables that make a joined-table candidate, in that order.
    bool CanJoin(TTable* a, TTable* b);
    void ReadConstructionValues(TXmlNode* globals);
    void ReadLevelValues(TXmlNode* globals);
    void SetupComputerOpponent(TXmlNode* globals);
    void ResetLevelState();
    void ResetStaffAndStations();
    void EnableStationsFromLayout();
    void EnableExtras();

    TGlobalValues mGlobals;
};
