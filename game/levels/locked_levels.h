// The expert-level browser ("LockedLevels"): the restaurants that have an expert level, in
// catalogue order, one shown at a time with its name, its description or how to unlock it,
// its place in the list and its icon. The screen script steps through them and plays the
// shown one through five Lua globals bound to the newest browser.
#pragma once

#include <vector>

#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

TWindow* TLockedLevelsDynamicCreate();

class TLockedLevels : public TWindow, public TLuaBoundObject {
public:
    enum EContentState { kUnlocked = 0, kLocked = 1 };

    // One restaurant with an expert level.
    struct TLockedInfo {
        str mName;
        EContentState mState = kLocked;
    };

    // Joined to a restaurant's folder.
    static char const* const kExpertLevelFile;

    // Binds "GetFullLevelName", "GetDescription", "IncrementLockedLevel",
    // "CanIncrementLockedLevel" and "CanDecrementLockedLevel" to this browser.
    TLockedLevels();
    ~TLockedLevels() override;

    static int ClassId();
    char const* GetTypeName() override { return "TLockedLevels"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    // Builds the list and shows its first entry; "left" is hidden since nothing is before it.
    void PostChildrenInit(TWindowStyle& style) override;
    using TWindow::Init;

    void BuildGameList();
    void AddGame(str name, EContentState state);
    // Fills the child windows for the current entry, asking the profile for its lock anew;
    // with no entry the texts are emptied and "playlockedlevel" is hidden.
    void UpdateDisplay();

    // The current entry's level file: its catalogue folder + kExpertLevelFile; "" without an
    // entry.
    str GetFullLevelName();
    // The current entry's level description; "" without an entry.
    str GetDescription();
    // Moves by step, wrapping once: before the first is the last, past the last the first.
    void IncrementLockedLevel(int step);
    bool CanIncrementLockedLevel();
    bool CanDecrementLockedLevel();

    std::vector<TLockedInfo> const& GetGames() const { return mGames; }
    int GetIndex() const { return mIndex; }

private:
    TLockedInfo* Current();

    std::vector<TLockedInfo> mGames;
    int mIndex;
};
