// The level being played or edited: its definition document, the level node the accessors
// read and write, and the values the setters also hold. The schedule, the layout, the goals
// and the snapshots of the level are added to this class by the level play set-up.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/str.h"
#include "files/xml_node.h"
#include "levels/level_layout.h"
#include "lua/lua_bind.h"
#include "play/state_buffer.h"

class TBar;
class TCustomerSettings;
class TEatingStation;
class TGameData;
class TOven;
class TParty;
class TSound;
class TTable;

// Writes a file below the working directory whole: an old file is kept whole when the write
// fails, and a file made for the write is removed again. False, with a debug line, on failure.
bool WriteLevelFile(str const& path, str const& text);

// The binding of "GetTableType" cuts itself off when the manager goes.
class TLevelManager : public TLuaBoundObject {
public:
    enum eLevelMode { kCareer = 0, kEndless = 1 };
    typedef int eAIType;
    typedef int ETableType;
    typedef int EMPShiftType;

    // The part of the manager that every snapshot copies whole.
    struct TLevelManagerState {
        int32_t mGoal = 0;
        int32_t mExpert = 0;
        int32_t mLeavePenalty = -500;
        int32_t mStars = 5;
        int32_t mSnackChance = 0;
        int32_t mReservation = -1;
        uint16_t mPartiesCreated = 0;
        int32_t mGroupIndex = 0;
        int32_t mEndlessLevel = 0;
        int32_t mUpgradeIndex = 0;
        float mTimeSinceArrival = 0;
        float mArrivalGap = 0;
        float mTotalTime = 0;
        float mWaitingFactor = 1.0f;
        float mLineFactor = 1.0f;
        float mDifficultyTimer = 0;
        float mNextStep = 0;
        float mStepInterval = 0;
        float mTimeMultiplier = 1.0f;
        float mMultiplierDecrease = 0;
        float mMultiplierMinimum = 1.0f;
        int32_t mShiftCustomers = 0;
        bool mDoubleUp = false;
        int32_t mTablesBySize[3] = {0, 0, 0};
        int32_t mDrawsLeftBySize[3] = {0, 0, 0};
        float mSizeWeights[6] = {0, 0, 0, 0, 0, 0};
    };

    static char const* const kArrivalSound;

    // What a level file may hold. A file over these is refused as a whole (no level node),
    // with a debug line: a level is downloaded or edited by hand, and each group is looked at
    // at every set-up. 100000 groups are about 27 hours of play at one a second; their file
    // in the editor's layout is about 20 MB.
    static constexpr long kMaxFileBytes = 32l << 20;  // the text, after decompression
    static constexpr long kMaxTags = 1000000;         // "<" in the text: elements and ends
    static constexpr int kMaxGroups = 100000;         // career groups ("groupType%d")
    // Ranges of the values read from a level file; a value outside takes the default.
    static constexpr int kMaxScore = 100000000;     // goals, expert scores, leave penalties
    static constexpr int kMaxDurationMs = 3600000;  // group gaps, difficulty steps
    static constexpr int kMaxDifficulty = 2;        // two-player difficulty 0 to 2
    static constexpr int kMaxStars = 100;

    // Parses a level file into the document (appending) when it is within the size limits;
    // false, with a debug line naming the file, when it is not.
    static bool ParseLevelFile(str const& file, TXmlNode* document);
    static constexpr int kMaxFrequency = 1000000;  // weight of an endless candidate
    static constexpr int kMaxTableNumber = 65535;  // reservations
    static constexpr float kMaxMultiplier = 100.0f;
    static constexpr float kMaxAmount = 100000.0f;  // power-up and shake values

    explicit TLevelManager(eLevelMode mode);
    ~TLevelManager();

    // Life.
    void SetupLevel();
    void RestartLevel();
    bool AdvanceLevel();

    // Goals and numbers.
    int GetCurrentGoal() const { return mState.mGoal; }
    int GetCurrentExpert() const { return mState.mExpert; }
    void GoalReached();
    str GetCurrentLevelStr();

    // Texts.
    str GetLevelIntroText();
    str GetLevelOverText(bool success);

    // Tables.
    void SetupTables(std::list<TTable*>* tables, std::vector<TBar*>* bars, str folder,
                     TOven* oven);
    void MergeLayouts(std::list<TTable*>* tables, std::vector<TBar*>* bars, str folder,
                      TOven* oven);
    bool TableUpgradeAvailable();
    void TableUpgrade(std::list<TTable*>* tables, std::vector<TBar*>* bars, str folder,
                      TOven* oven);
    void SetTableUpgrade(int n);
    // Writes the world's tables as the XML layout n; without a world, the tables given.
    void RecordLevelLayout(int n);
    void RecordLevelLayout(int n, std::list<TTable*>* tables, std::vector<TBar*>* bars);
    str GetLayoutName() { return mLayout.mName; }
    void GetLevelTuningInformation(int* difficultyIncreaseMs, float* startingTimeMultiplier,
                                   float* timeMultiplierMinimum, float* timeMultiplierDecrease,
                                   int* numShiftCustomers, bool* doubleUpGroups);

    // Snapshots.
    void SaveState(std::list<TStateBufferBase*>* states);
    // False, the manager unchanged, when the cursor does not hold its three records.
    bool RestoreState(TStateCursor& at);

    // The schedule of arriving groups.
    void StartLevel();
    bool UpdateQueue(float dt, std::list<TParty*>* parties, std::list<TParty*>* line);
    void ScheduleNextGroup();
    bool AddNextGroup(std::list<TParty*>* parties, std::list<TParty*>* line);
    bool IsClosed();
    int NumPartiesInLevel();
    int MaxCustomersPerPartyInLevel();
    void SetupTableReservations(std::list<TEatingStation*>& stations);

    str GetGroupTypeScheduled() const { return mGroupType; }
    str GetGroupColorsScheduled() const { return mGroupColors; }
    TLevelLayout& GetLayout() { return mLayout; }
    TLevelManager(TLevelManager const&) = delete;
    TLevelManager& operator=(TLevelManager const&) = delete;

    // Opens the current level's file (restaurant levels) or takes the one-off document, and
    // selects the level node.
    void LoadLevelDocument();

    // Values of the level node.
    str GetLevelValue(str name);
    void SetLevelValue(str name, str value);
    void RemoveLevelValue(str name);
    str GetDoodle();
    bool GetStartDirty();
    bool GetMustColorMatch();
    int GetLevelDifficulty();
    int GetMPLevelLayout();
    int GetMPShiftType();
    int BGState();
    str GetLevelGuid();
    void GetDashBarValue(float* power, float* length, float* avail);
    void GetShakeValue(float* freq, float* length, float* spill);
    void Get4HandValue(float* life, float* avail);
    int GetGroupTime(int i);
    int GetGroupReservation(int i);
    str GetGroupType(int i);
    str GetGroupDef(int i);

    void SetGroupDefinition(int i, int timeMs, int reservation, str def, str type);
    void SetCurrentLevelDefinition(str restaurant, int goal, int expert, int leavePenalty,
                                   int snackChance, str doodle);
    void SetLevelSnackChance(int chance);
    void SetLevelDifficulty(int difficulty);
    void SetMPLevelLayout(int layout);
    void SetMPShiftType(EMPShiftType type);
    void SetTableType(ETableType type);
    void SetAIType(eAIType type);
    void SetFlashLight(bool on);
    void SetStartDirty(bool on);
    void SetMustColorMatch(bool on);
    void SetShakeValue(float freq, float length, float spill);
    void Set4HandValue(float life, float avail);
    void SetDashBarValue(float power, float length, float avail);

    // Endless values: only for an endless manager with a level node.
    void SetEndlessLevelDefinition(int numStars, int difficultyIncreaseMs,
                                   float startingTimeMultiplier, float timeMultiplierMinimum,
                                   float timeMultiplierDecrease, int numShiftCustomers,
                                   bool doubleUpGroups);
    void SetSectionInfo(int s, int goal, int timeMs);
    void GetSectionInfo(int s, int* goal, int* timeMs);
    void SetPartyInfo(int s, int slot, str type, int frequency);
    void GetPartyInfo(int s, int slot, str* type, int* frequency);

    // The document.
    str LevelAsStr();
    // Cheat mode only. The file is replaced whole or not at all; false when nothing was
    // written.
    bool SaveLevelDefinition(str path, bool encipher);

    bool GetFlashLight() const { return mFlashLight; }
    // The level was read from its localised twin (the file name with "_loc" appended).
    bool IsLocalLevel() const;
    eAIType GetAIType() const { return mAIType; }
    ETableType GetTableType() const { return mTableType; }
    int GetTableTypeInt() { return mTableType; }

    TXmlNode* GetRoot() const { return mRoot; }
    TXmlNode* GetLevelNode() const { return mLevelNode; }

    bool mFlashLight;
    eAIType mAIType;
    ETableType mTableType;
    eLevelMode mMode;

    TLevelManagerState mState;
    bool mHasDessertStation;
    bool mHasMopStation;
    bool mHasHighChairStation;
    bool mHasSnackStation;
    bool mHasFlowerStation;
    bool mHasBench;
    bool mHasPhoneStation;
    bool mHasPodium;
    bool mHasDrinkStation;
    bool mHasFireplace;
    bool mHasAlways;
    str mGroupType;
    str mGroupColors;
    // The level's world, which sets it right after making the level manager.
    TGameData* mWorld;

private:
    // Parses the file, or its "_loc" twin when that exists, into the document; the name
    // read.
    str ParseLevelFile(str const& name);
    void OpenCareerFile();
    void OpenEndlessFile();
    TXmlNode* FindChild(str const& name) const;
    void SetFlag(char const* name, bool on);
    void SetFloat(char const* name, float value);
    void SetInt(char const* name, int value);

    void CareerSetup();
    void EndlessSetup();
    bool OpenLayout(str xmlName, str gridName);
    str LayoutText(str gridName, str xmlName);
    // The integer of a level node's child: fallback when the child is absent or its value
    // lies outside [low, high] (a debug line names the file and the value).
    int LevelInt(str const& name, int low, int high, int fallback, bool* present = nullptr);
    float LevelFloat(str const& name, float low, float high, float fallback);
    // The same for a text from the level file; what names the value in the debug line.
    int CheckedInt(str const& text, char const* what, int low, int high, int fallback);
    float CheckedFloat(str const& text, char const* what, float low, float high, float fallback);
    void ReportRefusedValue(char const* what, str const& text, str const& used);
    // Parses a level file into the document when it is within the size limits; false, with a
    // debug line, when it is not (the document is then left empty).
    bool ParseWithinLimits(str const& file);
    // The career groups over kMaxGroups refuse the level node.
    bool LevelNodeWithinLimits();
    // Each career group's elements (the first of each name), group n at n - 1, in one walk
    // over the level node's children.
    struct TGroupNodes {
        TXmlNode* time = nullptr;
        TXmlNode* type = nullptr;
        TXmlNode* def = nullptr;
        TXmlNode* reservation = nullptr;
    };
    std::vector<TGroupNodes> IndexGroups();
    static int CountGroups(std::vector<TGroupNodes> const& groups);
    bool ScheduleBroken();

    TXmlNode mDocument;
    TXmlNode* mRoot;
    TXmlNode* mLevelNode;
    std::unique_ptr<TCustomerSettings> mCustomers;
    boost::shared_ptr<TSound> mArrivalSound;
    TLevelLayout mLayout;
    bool mBrokenReported;
    str mLevelFile;
    // Values refused since the level was set up, each reported once.
    std::set<std::string> mRefusedValues;
};
