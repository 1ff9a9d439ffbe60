// TLevelEditor (window type "LevelEditor"): the developers' level editor inside the running
// game. It owns a bare level world with the level the profile names, shows the level's values
// in the named windows of its screen script, draws the floor as the game does, and writes the
// edited level as the "_loc" twin of its file, which the game then reads in place of it.
//
// Its eleven Lua globals reach the newest editor; the four level-pack functions are plain.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

class TBar;
class TButton;
class TGameData;
class TLevelManager;
class TMessage;
class TTable;
class TTexture;

TWindow* TLevelEditorDynamicCreate();

class TLevelEditor : public TWindow, public TLuaBoundObject {
public:
    // Station kinds, the index of ToggleStation and of the station buttons.
    enum EStationKind {
        kDrink = 0,
        kSnack = 1,
        kDessert = 2,
        kMop = 3,
        kHighChair = 4,
        kPhone = 5,
        kPodium = 6,
        kBench = 7,
        kBarKind = 8,
        kFlower = 9,
        kFireplace = 10,
        kNumStationKinds = 11,
    };
    static constexpr int kNumBars = 3;
    static constexpr int kNumGroups = 50;
    static constexpr int kNumSections = 9;
    static constexpr int kNumCandidates = 4;
    static constexpr int kAnimationMs = 16;

    // The level pack the level-name list works in, and its restaurant filter.
    static str mLevelPack;
    static str mLevelPackRestaurant;

    // The editors' six window types and the four level-pack functions.
    static void Register();

    TLevelEditor();
    ~TLevelEditor() override;
    TLevelEditor(TLevelEditor const&) = delete;
    TLevelEditor& operator=(TLevelEditor const&) = delete;

    static int ClassId();
    char const* GetTypeName() override { return "TLevelEditor"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnMessage(TMessage* message) override;
    bool OnTaskAnimate() override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;

    // The Lua functions.
    void SetMouseMode(int mode) { mMouseMode = mode; }
    void ToggleStation(int kind, int index);
    void IncrementLevel(int step, bool unused);
    void IncrementRestaurant(int step);
    void IncrementLayout(int step);
    void IncrementDifficulty(int step);
    void SetupCustomers();
    void RecordCustomers();
    void SaveLevelData();
    void GotoLevel();
    void ShowUI();

    // Loading, the layout and recording.
    void InitLevel();
    void InitLayout();
    void RecordLayoutInfo();
    void RecordLevelInfo();
    void MatchRestaurantToLayout();
    void DrawMergeTables();
    int GetLayoutNumber() const { return mLayoutNumber; }
    bool IsDragging() const { return mDragging; }

    // The value windows by name.
    str GetWindowText(str name);
    bool GetButtonVal(str name);
    void SetButtonVal(str name, bool on);

    TGameData* GetWorld() const { return mWorld; }
    TLevelManager* GetLevelManager() const;
    int GetMouseMode() const { return mMouseMode; }
    int GetTableMergeDistance() const { return mTableMergeDistance; }
    str const& GetLevelTextAtLoad() const { return mLevelTextAtLoad; }
    // The file the next save writes, "" when the level has none.
    str LevelFileName();

private:
    void FindButton(TButton*& button, str name);
    bool ButtonOn(TButton* button) const;
    void SetButton(TButton* button, bool on);
    TWindow* FindValueWindow(str const& name);
    void FillLevelValues();
    void FillLayoutValues();
    void RecordCareerValues();
    void RecordEndlessValues();
    void RecordShakeHandDash();
    void FillShakeHandDash();
    void RefreshDifficulty();
    // The level index after count steps from index, wrapping inside the level count.
    int SteppedLevel(int index, long long count);
    void NewRestaurantScene();
    void RebuildStations();
    // The grid cell under a point, the last row or column at the screen's far edges; false
    // off the screen.
    bool CellUnder(TPoint const& point, int* row, int* column);
    bool GridSizeTyped(TMessage* message);

    int mMouseMode;
    TButton* mStationButtons[kNumStationKinds];
    TButton* mBarButtons[kNumBars];
    int mLayoutNumber;
    TGameData* mWorld;
    bool mDragging;
    TTable* mDragTable;
    TBar* mDragBar;
    boost::shared_ptr<TTexture> mHudBase;
    str mLevelTextAtLoad;
    int mTableMergeDistance;
};
