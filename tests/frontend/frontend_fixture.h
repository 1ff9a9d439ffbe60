// The front end's test bed: the profile's (a running platform over scratch folders, the real
// sound manager on SDL's dummy driver, a root screen) with the game's Lua globals bound in the
// window script, and real Lua to call them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frontend/lua_functions.h"
#include "frontend/validate.h"
#include "profile/profile_fixture.h"
#include "ui/modal_window.h"
#include "ui/window_script.h"

namespace qztest {

class FrontEndTest : public ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        BindGameLuaGlobals();
    }
    void TearDown() override {
        gCmdLine = nullptr;
        gInQuitCofirm = false;
        gAllowQuitConfirm = false;
        TValidate::sValidate.ClearLog();
        ProfileTest::TearDown();
    }

    // The one result of the Lua text as text ("nil", "true" and "false" spelled out).
    std::string Lua(std::string const& text) {
        lua_State* L = Windows()->GetScript()->GetState();
        int top = lua_gettop(L);
        if (luaL_loadstring(L, text.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << text << ": " << lua_tostring(L, -1);
            lua_settop(L, top);
            return "<error>";
        }
        std::string value = lua_isnil(L, -1)       ? "nil"
                            : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                   : lua_tostring(L, -1);
        lua_settop(L, top);
        return value;
    }

    // A named window below the parent, enabled unless told otherwise.
    static TWindow* Child(TWindow* parent, char const* name, TWindow* window = nullptr) {
        window = window ? window : new TWindow();
        window->SetName(name);
        window->SetFlags(window->GetFlags() | TWindow::kWindowEnabled);
        parent->AdoptChild(window, false);
        return window;
    }
    TModalWindow* PushDialog(char const* name) {
        TModalWindow* dialog = new TModalWindow();
        dialog->SetName(name);
        Windows()->PushModal(dialog);
        return dialog;
    }
};

}  // namespace qztest
