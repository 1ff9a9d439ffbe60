// The two player dialogs of the front end. TChoosePlayer ("ChoosePlayerWindow") arranges the
// player-choice dialog's tabs and buttons from the profile and tells its script which tab is
// on; the script carries out the actions. TEnterName ("EnterNameWindow") shows the name
// entry's OK button only while its field holds a name, and clicks a key sound as one types.
#pragma once

#include <boost/shared_ptr.hpp>

#include "lua/lua_bind.h"
#include "ui/window.h"

class TSound;

TWindow* TChoosePlayerDynamicCreate();

class TChoosePlayer : public TWindow, public TLuaBoundObject {
public:
    // The player slots the dialog has tabs for, as many as the profile holds.
    static int const kSlots = 10;

    // Binds the dialog's three Lua globals to this dialog.
    TChoosePlayer();
    ~TChoosePlayer() override {}

    static int ClassId();
    char const* GetTypeName() override { return "TChoosePlayer"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void PostChildrenInit(TWindowStyle& style) override;
    using TWindow::Init;

    void SetPlayerChoices();
    // The first slot whose tab is on; 0 when none is.
    int GetCurrentSelectedUser();
    str GetSelectedPlayerName();
};

TWindow* TEnterNameDynamicCreate();

class TEnterName : public TWindow {
public:
    static char const* const kKeySound;

    TEnterName();
    ~TEnterName() override;

    static int ClassId();
    char const* GetTypeName() override { return "TEnterName"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    void PostChildrenInit(TWindowStyle& style) override;
    using TWindow::Init;
    // A typed character (kTextEditChanged): the key sound, and "enterok" follows the field.
    bool OnMessage(TMessage* message) override;

private:
    boost::shared_ptr<TSound> mKeySound;
};
