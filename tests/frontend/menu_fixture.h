// The front door's test bed: the front end's (the real profile over scratch folders, the
// hand-moved timer) with the demo's screen scripts, pictures, sounds, font and texts, and the
// game's window types. Screens open as the game opens them, from the window script's thread,
// and idle events run their tasks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/string_table.h"
#include "frontend/frontend_fixture.h"
#include "frontend/game_window_types.h"
#include "frontend/ui_utilities.h"
#include "graphics/text_graphic.h"
#include "profile/settings.h"
#include "base/task.h"
#include "platform/platform.h"
#include "ui/button.h"
#include "ui/text.h"

namespace qztest {

class MenuTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        for (std::string dir : {"scripts", "scripts/mydiner", "images", "sounds", "audio/sfx"}) {
            for (auto const& file :
                 std::filesystem::directory_iterator(QZ_SOURCE_DIR "/assets/" + dir)) {
                if (file.is_regular_file()) {
                    mPlatform.WriteAsset(dir + "/" + file.path().filename().string(),
                                         Read(file.path().string()));
                }
            }
        }
        mPlatform.WriteAsset("fonts/default.mvec", Read(QZ_SOURCE_DIR "/assets/fonts/default.mvec"));
        mPlatform.Rescan();
        TPlatform::GetInstance()->GetStringTable()->MergeSheet(
            Read(QZ_SOURCE_DIR "/assets/strings.xml"));
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
        Windows()->EnableStringTable(true);
        mRoot = Windows()->GetTopModalWindow();
    }
    void TearDown() override {
        CloseAll();
        TPlatform::SetConfig(TPlatform::kCheatMode, "0");
        FrontEndTest::TearDown();
    }

    static std::string Read(std::string const& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // A profile whose players are the names given, the first current (none for an empty
    // list); their first tip of the menu was shown already.
    TSettings* Players(std::initializer_list<char const*> names) {
        TSettings* settings = Fresh();
        for (char const* name : names) {
            settings->CreateNewUser(name);
            settings->SetBoolSetting("showmenutip", false);
        }
        if (names.size() > 0) {
            settings->SetCurrentUser(0, true);
        }
        return settings;
    }

    // The profile without the players an earlier case stored.
    TSettings* Fresh() {
        TSettings::DeleteSettings();
        TSettings* settings = Create();
        while (settings->GetNumUsers() > 0) {
            settings->DeleteUser(0);
        }
        return settings;
    }

    void Send(int type, int parameter = 0) {
        TEvent event(type, parameter, TPoint(0, 0), 0);
        Windows()->HandleEvent(&event);
    }
    // Moves the timer on by ms in steps of 10 ms, an idle pass after each.
    void Run(int ms) {
        for (int t = 0; t < ms; t += 10) {
            mTimer.Advance(10);
            TPlatform::GetInstance()->GetTaskList()->DoAll(TTask::kContextIdle);
            Send(TEvent::kIdle);
        }
    }
    // Opens the screen as the game does, from the window script's thread.
    TWindow* Open(char const* call) {
        Windows()->GetScript()->DoLuaString(
            str((std::string("return function() ") + call + " end").c_str()), -1, 0);
        return Windows()->GetTopModalWindow();
    }
    void CloseAll() {
        while (Windows()->GetTopModalWindow() && Windows()->GetTopModalWindow() != mRoot) {
            Windows()->_PopModal();
        }
        Send(TEvent::kIdle);
    }
    // Presses the named button of the top modal window, as a click does.
    void Press(char const* name) {
        TModalWindow* top = TWindow::GetCast<TModalWindow>(Windows()->GetTopModalWindow());
        ASSERT_NE(top, nullptr);
        top->PressButton(name);
        Windows()->DispatchMessages();
        Send(TEvent::kIdle);
    }
    // A click at the window's middle, as the platform delivers one.
    void Click(TWindow* window) {
        TRect rect;
        window->GetWindowRect(&rect);
        TPoint middle((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        for (int type : {TEvent::kMouseMove, TEvent::kMouseDown, TEvent::kMouseUp}) {
            TEvent event(type, 0, middle, 0);
            Windows()->HandleEvent(&event);
        }
        Windows()->DispatchMessages();
        Send(TEvent::kIdle);
    }
    std::string TopName() {
        TWindow* top = Windows()->GetTopModalWindow();
        return top ? top->GetName().c_str() : "";
    }

    static TWindow* Find(TWindow* root, char const* name) { return root->GetChildWindow(name, -1); }
    static bool Shown(TWindow* root, char const* name) {
        TWindow* window = Find(root, name);
        return window && (window->GetFlags() & TWindow::kWindowEnabled) != 0;
    }
    // The text of a text window, or the label of a button.
    static std::string Text(TWindow* root, char const* name) {
        TWindow* window = Find(root, name);
        if (TButton* button = TWindow::GetCast<TButton>(window)) {
            return button->GetLabel().c_str();
        }
        TText* text = TWindow::GetCast<TText>(window);
        return text ? text->GetText().c_str() : "<none>";
    }
    static std::string Escaped(char const* name) {
        return TTextGraphic::EscapeMarkup(name).c_str();
    }

    TWindow* mRoot = nullptr;
};

}  // namespace qztest
