// Widgets made as the window script makes them: from a real Lua table in the window script's
// state, through a window style (adopted with initialisation, Init, then PostChildrenInit),
// in a dialog on the test bed of window_fixture.h. Sounds play through a real sound manager
// into an output that records nothing and mixes only when asked.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lua/lua_table.h"
#include "sound/sound_manager.h"
#include "sound/sound_output.h"
#include "support/ogg_tools.h"
#include "ui/button.h"
#include "ui/image.h"
#include "ui/layered_window.h"
#include "ui/text.h"
#include "ui/window_style.h"
#include "window_fixture.h"

namespace qztest {

// An output without a device: the mixer runs only when a test pulls from it.
class TSilentSoundOutput : public TSoundOutput {
public:
    bool Open(TSoundMixer*) override { return true; }
    void Close() override {}
    void Lock() override {}
    void Unlock() override {}
};

class WidgetTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        mDialog = Push("dialog", 0, 0, 400, 300);
        mPanel = Child(mDialog, "panel", 10, 10, 300, 200);
        mPanel->mTakes = {TMessage::kButtonPress};
        Take();
    }

    // The log since the last call, message lines only.
    TLog Messages() {
        TLog messages;
        for (std::string const& line : Take()) {
            if (line.find(" message ") != std::string::npos) {
                messages.push_back(line);
            }
        }
        return messages;
    }

    lua_State* L() { return Script()->GetState(); }
    void Run(std::string const& code) {
        ASSERT_EQ(luaL_dostring(L(), code.c_str()), 0) << lua_tostring(L(), -1);
    }

    // The window initialised from the table the Lua expression gives, below the parent.
    // Between Init and PostChildrenInit, children() makes the window's children.
    template <class T>
    T* Make(TWindow* parent, T* window, std::string const& table,
            void (*children)(T*) = nullptr) {
        int top = lua_gettop(L());
        EXPECT_EQ(luaL_dostring(L(), ("return " + table).c_str()), 0)
            << table << ": " << lua_tostring(L(), -1);
        TLuaTable handle(L());
        TWindowStyle style(&handle);
        parent->AdoptChild(window, true);
        window->Init(style);
        if (children) {
            children(window);
        }
        window->PostChildrenInit(style);
        EXPECT_EQ(lua_gettop(L()), top);
        return window;
    }
    TButton* Button(TWindow* parent, std::string const& table,
                    void (*children)(TButton*) = nullptr) {
        return Make(parent, new TButton(), table, children);
    }

    // A label child as a button's script makes it.
    static void AddLabel(TButton* button) {
        TText* label = new TText(false);
        label->SetName("label");
        button->AdoptChild(label, true);
        label->Create("OK", 40, 12, 0, TText::kDefaultFont, 12, TColor(1, 1, 1, 1));
    }

    // Mouse events in screen coordinates.
    void Move(int x, int y) { Send(TEvent::kMouseMove, x, y); }
    void Down(int x, int y) { Send(TEvent::kMouseDown, x, y); }
    void Up(int x, int y) { Send(TEvent::kMouseUp, x, y); }
    void Click(int x, int y) {
        Move(x, y);
        Down(x, y);
        Up(x, y);
    }

    // A sound manager on the platform, over tones made by sox and oggenc under
    // res/assets/sfx/.
    TSoundManager* StartSound(std::vector<std::string> const& names) {
        for (std::string const& name : names) {
            std::string path = mRoot.Join("res/assets/sfx/" + name);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            EXPECT_TRUE(MakeTone(path, 22050, 1, 0.05))
                << "sox or oggenc failed (packages sox and vorbis-tools)";
        }
        TFile::ScanForResources();
        mData->mSoundManager = new TSoundManager(new TSilentSoundOutput());
        EXPECT_TRUE(mPlatform->InitSound());
        return mData->mSoundManager;
    }
    size_t Playing() { return mData->mSoundManager->GetStreamCount(); }

    TModalProbe* mDialog = nullptr;
    TProbe* mPanel = nullptr;
};

// Which children of a layered window are shown, by name, front first.
inline std::string Shown(TWindow* window) {
    std::string names;
    for (TWindow* child : window->GetChildren()) {
        if (child->GetFlags() & TWindow::kWindowEnabled) {
            names += std::string(names.empty() ? "" : " ") + child->GetName().c_str();
        }
    }
    return names;
}

// The children listed in one layer, by name, front first.
inline std::string Layer(TLayeredWindow* window, unsigned layer) {
    std::string names;
    for (TWindow* child : window->GetLayer(layer)) {
        names += std::string(names.empty() ? "" : " ") + child->GetName().c_str();
    }
    return names;
}

}  // namespace qztest
