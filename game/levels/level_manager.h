// The level being played or edited: its definition document, the level node the accessors
// read and write, and the values the setters also hold. The schedule, the layout, the goals
// and the snapshots of the level are added to this class by the level play set-up.
#pragma once

#include "base/str.h"
#include "files/xml_node.h"
#include "lua/lua_bind.h"

// The binding of "GetTableType" cuts itself off when the manager goes.
class TLevelManager : public TLuaBoundObject {
public:
    enum eLevelMode { kCareer = 0, kEndless = 1 };
    typedef int eAIType;
    typedef int ETableType;
    typedef int EMPShiftType;

    explicit TLevelManager(eLevelMode mode);
    ~TLevelManager();
    TLevelManager(TLevelManager const&) = delete;
    TLevelManager& operator=(TLevelManager const&) = delete;

    // Opens the current level's file (restaurant levels) or takes the one-off document, and
    // selects the level node.
    void LoadLevelDocument();
    // Stand-in for the level set-up of the schedule and layout: so far only its last step,
    // which empties the frame textures of the customer and memory-held animations.
    void SetupLevel();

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
    eAIType GetAIType() const { return mAIType; }
    ETableType GetTableType() const { return mTableType; }
    int GetTableTypeInt() { return mTableType; }

    TXmlNode* GetRoot() const { return mRoot; }
    TXmlNode* GetLevelNode() const { return mLevelNode; }

    bool mFlashLight;
    eAIType mAIType;
    ETableType mTableType;
    eLevelMode mMode;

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

    TXmlNode mDocument;
    TXmlNode* mRoot;
    TXmlNode* mLevelNode;
};
