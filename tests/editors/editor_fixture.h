// The level editor's test bed: the front door's (the demo's scripts, pictures and texts, the
// game's window types) with a scratch copy of the demo's restaurants, two-player levels and
// configuration, in cheat mode, so that the editor reads and writes only the copy. The
// editor is made from the real screen script, headless.
#pragma once

#include <filesystem>
#include <string>

#include "editors/level_editor.h"
#include "frontend/menu_fixture.h"
#include "levels/level_manager.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "multiplayer/choose_game_type.h"
#include "support/test_support.h"
#include "ui/text.h"

namespace qztest {

class EditorTest : public MenuTest {
public:
    static constexpr char const* kPrehistoric = "downloads/_default/restaurants/prehistoric/";
    static constexpr char const* kMedieval = "downloads/_default/restaurants/medieval/";
    static constexpr char const* kQuickShift = "downloads/_default/mplevels/_default/quickshift.xml";

protected:

    void SetUp() override {
        MenuTest::SetUp();
        std::filesystem::path source(QZ_SOURCE_DIR);
        for (char const* folder : {"downloads/_default/restaurants", "downloads/_default/mplevels",
                                   "config", "scripts/editors", "ui/hud"}) {
            std::filesystem::create_directories(mPlatform.AssetPath(folder));
            std::filesystem::copy(source / "assets" / folder, mPlatform.AssetPath(folder),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        mPlatform.Rescan();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings = Fresh();
        TPlatform::SetConfig(TPlatform::kCheatMode, "1");
    }
    void TearDown() override {
        CloseAll();
        TChooseGameType::ReleaseLevels();
        TRestaurantSettings::Release();
        MenuTest::TearDown();
    }

    // Opens the editor's screen as the editors menu does, for the modes given.
    TLevelEditor* OpenEditor(int gameMode = 0, int levelMode = 0) {
        mSettings->SetCurrentGameMode(gameMode);
        mSettings->SetLevelMode(levelMode);
        // The expert level is the first restaurant's one-off level.
        if (levelMode == 1) {
            mSettings->SetOneOffLevelName(std::string(kPrehistoric).append("levels/expertlevel.xml").c_str());
        }
        TWindow* modal = Open("DoModal('scripts/editors/leveleditor.lua')");
        TLevelEditor* editor = TWindow::GetCast<TLevelEditor>(Find(modal, "leveleditorwindow"));
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    TLevelEditor* OpenTwoPlayerEditor(char const* level = kQuickShift) {
        mSettings->SetOneOffLevelName(level);
        mSettings->SetMultiplayerLevelTestMode(true);
        return OpenEditor(1, 2);
    }

    // Types text into a value window of the editor's screen.
    static void Type(TLevelEditor* editor, char const* name, std::string const& text) {
        TText* field = TWindow::GetCast<TText>(Find(editor, name));
        ASSERT_NE(field, nullptr) << name;
        field->SetText(text.c_str());
    }
    static std::string Shows(TLevelEditor* editor, char const* name) {
        return S(editor->GetWindowText(name));
    }
    static std::string S(str const& text) { return text.c_str() ? text.c_str() : ""; }

    // A file of the scratch asset folder; "" when it does not exist.
    std::string OnDisk(std::string const& name) {
        std::string path = mPlatform.AssetPath(name);
        return std::filesystem::exists(path) ? ReadWholeFile(path) : std::string();
    }
    bool Exists(std::string const& name) {
        return std::filesystem::exists(mPlatform.AssetPath(name));
    }
    static std::string Level(int n) {
        char name[32];
        snprintf(name, sizeof(name), "levels/level_%03d.xml", n);
        return name;
    }
    // The value of an element of a level text, "<none>" when it has none.
    static std::string Value(std::string const& text, std::string const& name) {
        size_t at = text.find("<" + name + ">");
        if (at == std::string::npos) {
            return "<none>";
        }
        at += name.size() + 2;
        std::string value = text.substr(at, text.find('<', at) - at);
        size_t first = value.find_first_not_of(" \n\t");
        size_t last = value.find_last_not_of(" \n\t");
        return first == std::string::npos ? "" : value.substr(first, last - first + 1);
    }
    static std::string Guid(std::string const& text) {
        size_t at = text.find("guid=\"");
        return at == std::string::npos ? "" : text.substr(at + 6, text.find('"', at + 6) - at - 6);
    }

    TSettings* mSettings = nullptr;
};

}  // namespace qztest
