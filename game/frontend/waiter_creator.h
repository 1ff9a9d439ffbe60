// TWaiterCreator ("WaiterCreator"): gives the player's own waiter a first outfit without
// showing the wardrobe. A screen script opens it in a modal window of its own; it scans the
// wardrobe's clothes for a hidden wardrobe of its own, rolls an outfit for each of the two
// waiter models, saves both, records that the two-player avatar exists and pops its modal.
// The hidden wardrobe takes the wardrobe's Lua functions over: open the creator only from
// screens without a wardrobe.
#pragma once

#include "base/str.h"
#include "ui/window.h"

class TYozsCloset;

TWindow* TWaiterCreatorDynamicCreate();

class TWaiterCreator : public TWindow {
public:
    static constexpr int kStepsPerTick = 20;
    static constexpr int kTickMs = 16;
    // The game mode the creator works in: one that fields the own waiter where there is one.
    static constexpr int kCreatorGameMode = 1;

    TWaiterCreator();
    ~TWaiterCreator() override;

    static int ClassId();
    char const* GetTypeName() override { return "TWaiterCreator"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;

    void PostChildrenInit(TWindowStyle& style) override;
    // Up to 20 scan steps; when the scan has finished, the outfits are rolled and saved.
    bool OnTaskAnimate() override;

    TYozsCloset* GetCloset() const { return mCloset; }
    bool IsDone() const { return mDone; }

private:
    void Finish();

    TYozsCloset* mCloset;
    str mCursor;
    int mSavedGameMode;
    bool mDone;
};
