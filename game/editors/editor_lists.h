// The editors' short lists: five buttons "gamebutton_1" to "gamebutton_5" below a scrolled
// window show five consecutive items, the slider scrolls them, and the screen script reads the
// chosen item from a button's label. Customer types ("CustomerWindow"), customer art folders
// ("GraphicsWindow") and the two-player levels of a level pack ("LevelNameWindow").
#pragma once

#include <vector>

#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/scrolled_window.h"

class TButton;

class TEditorList : public TScrolledWindow, public TLuaBoundObject {
public:
    static constexpr int kNumButtons = 5;

    TEditorList();
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    // Notes the focused text field, where the screen script puts a pick (GetPickTarget).
    void Draw() override;

    virtual void BuildGameList() = 0;
    void UpdateDisplay();
    int GetFirstShown() const { return mFirstShown; }

protected:
    virtual int ItemCount() const = 0;
    virtual str ItemName(int index) const = 0;
    // The label of button i + 1; "" with a debug line for an index outside the buttons.
    str ButtonLabel(int i, char const* caller);

    TButton* mButtons[kNumButtons];
    int mFirstShown;
};

// The ids of the customer file's types, leaving out the power-up types.
class TCustomerWindow : public TEditorList {
public:
    TCustomerWindow();
    static int ClassId();
    char const* GetTypeName() override { return "TCustomerWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TScrolledWindow::IsKindOf(id); }

    void BuildGameList() override;
    str GetCustomerName(int i) { return ButtonLabel(i, "GetCustomerName"); }
    std::vector<str> const& GetItems() const { return mItems; }

protected:
    int ItemCount() const override { return int(mItems.size()); }
    str ItemName(int index) const override { return mItems[size_t(index)]; }

    std::vector<str> mItems;
};

// The folder names of the customer art, the game's own and the packs', each once.
class TGraphicsWindow : public TCustomerWindow {
public:
    static int ClassId();
    char const* GetTypeName() override { return "TGraphicsWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TScrolledWindow::IsKindOf(id); }

    void BuildGameList() override;
};

struct TLevelPackLevel {
    str pack;
    str name;
};

// The two-player levels of the level pack the editors work in.
class TLevelNameWindow : public TEditorList {
public:
    TLevelNameWindow();
    static int ClassId();
    char const* GetTypeName() override { return "TLevelNameWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TScrolledWindow::IsKindOf(id); }

    void BuildGameList() override;
    void AddOneLevelFile(str path);
    void FilterLevels();
    void SetLevelName(int i);
    void IncrementLevelPack(int step);

    std::vector<TLevelPackLevel> const& GetLevels() const { return mLevels; }
    std::vector<TLevelPackLevel> const& GetAllLevels() const { return mAllLevels; }
    std::vector<str> const& GetPacks() const { return mPacks; }

protected:
    int ItemCount() const override { return int(mLevels.size()); }
    str ItemName(int index) const override { return mLevels[size_t(index)].name; }

private:
    std::vector<TLevelPackLevel> mLevels;
    std::vector<TLevelPackLevel> mAllLevels;
    std::vector<str> mPacks;
};
