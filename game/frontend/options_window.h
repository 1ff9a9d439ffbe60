// TOptions (window type "OptionsWindow"): the options dialog. It shows the current player's
// three volumes on sliders, applies a moved slider to the sound manager at once and stores
// the volumes when its script calls SaveVolumes(). Mute and full screen are switched by the
// script through the profile's globals; the dialog only shows their state.
#pragma once

#include "lua/lua_bind.h"
#include "ui/window.h"

TWindow* TOptionsDynamicCreate();

class TOptions : public TWindow, public TLuaBoundObject {
public:
    // Binds the Lua global SaveVolumes to this dialog.
    TOptions();
    ~TOptions() override {}

    static int ClassId();
    char const* GetTypeName() override { return "TOptions"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;
    void PostChildrenInit(TWindowStyle& style) override;
    // A moved volume slider sets its sound types; anything else goes to the parents.
    bool OnMessage(TMessage* message) override;

    // Stores each slider's value x 1000 for the current player, saved at once.
    void SaveVolumes();
};
