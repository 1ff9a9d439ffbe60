// The two-player levels and the game-type chooser. The levels are the files of the packs'
// "mplevels" folders (and of "mplevels" folders inside restaurant folders), read once at
// start-up, one file a call, into a static sorted list. The chooser is a scrolled list of the
// levels that fit the current restaurant, four rows at a time; the chosen row becomes the
// game-type string "file:restaurant:shift,table,difficulty".
#pragma once

#include <vector>

#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/scrolled_window.h"

class TButton;
class TSlider;
class TText;

// One two-player level.
struct TLevelDefinition {
    str mFile;       // the logical path found by the scan
    str mName;       // last folder, "/", file name without ".xml"
    str mShortName;  // file name without ".xml"
    int mTableType = 0;
    int mShiftType = 0;
    int mLayout = 0;  // the counter layout of the restaurants the level fits
    int mDifficulty = 0;
};

// Layout, then difficulty, then name, all ascending.
struct SLevelSort {
    bool operator()(TLevelDefinition const& a, TLevelDefinition const& b) const;
};

TWindow* TChooseGameTypeDynamicCreate();

class TChooseGameType : public TScrolledWindow, public TLuaBoundObject {
public:
    static constexpr int kRows = 4;

    TChooseGameType();
    ~TChooseGameType() override;

    static int ClassId();
    char const* GetTypeName() override { return "TChooseGameType"; }
    bool IsKindOf(int id) override { return id == ClassId() || TScrolledWindow::IsKindOf(id); }
    // The window type "ChooseGameType".
    static void Register();

    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;

    // The scan: reads the next level file; false once the scan is complete (the list is then
    // sorted).
    static bool PreLoadLevels();
    // Empties the list and the scan, so that a later scan starts again.
    static void ReleaseLevels();
    // Reads one file of the scan.
    static void LoadLevelFile(str file);
    // A game-type string for a random level some restaurant can host; "" when none can.
    static str GetRandomGameDescription();
    static std::vector<TLevelDefinition> const& GetAllLevels() { return mAllLevels; }

    // The selected level's game-type string; "" when the selection lies outside the list.
    str GetGameTypeSelected();
    // Lua RebuildGameTypes: the list again for the profile's current restaurant, nothing
    // selected.
    void FillForCurrentRestaurant();
    // Sets the slider, not silently: its change message follows.
    void SetSlider(float value);
    // Fills the four rows from first.
    void Update();
    // Clamps first, shows the rows that hold a level and the handle above four levels.
    void UpdateDisplay();

    int GetSelected() const { return mSelected; }
    int GetFirst() const { return mFirst; }
    std::vector<TLevelDefinition> const& GetLevels() const { return mLevels; }

private:
    struct TRow {
        TButton* button = nullptr;
        TText* name = nullptr;
        TText* mode = nullptr;
        TText* table = nullptr;
        TText* difficulty = nullptr;
    };

    TSlider* FindSlider();
    // Sets or clears the enabled flag of the row's five windows.
    static void EnableRow(TRow const& row, bool enable);

    TRow mRows[kRows];
    int mSelected = 0;
    int mFirst = 0;
    int mCount = 0;
    std::vector<TLevelDefinition> mLevels;

    static std::vector<TLevelDefinition> mAllLevels;
    static str mScanCursor;
    // False while the "mplevels" folders are scanned, true during the restaurant folders.
    static bool mScanPhase;
};
