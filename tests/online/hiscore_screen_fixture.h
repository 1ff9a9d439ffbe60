// The hiscore screen's test bed: the front end's (the real profile and hiscore service over
// scratch folders) with the demo's screen scripts, pictures, font and texts, a catalogue
// written by the test, and the fake hiscore server on 127.0.0.1 for the server's view.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "files/string_table.h"
#include "frontend/auto_fit_text.h"
#include "frontend/build_settings.h"
#include "frontend/frontend_fixture.h"
#include "frontend/game_window_types.h"
#include "graphics/text_graphic.h"
#include "online/hiscore_submit.h"
#include "online/hiscore_window.h"
#include "online/hiscores.h"
#include "support/http_test_server.h"
#include "support/test_support.h"
#include "ui/button.h"
#include "ui/message.h"
#include "ui/text.h"
#include "ui/text_edit.h"

namespace qztest {

using Clock = std::chrono::steady_clock;

inline std::string ReadWhole(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string Sheet(std::string const& rows) {
    return "<Workbook><Worksheet Name=\"s\"><Table>" + rows + "</Table></Worksheet></Workbook>";
}
inline std::string SheetRow(char const* label, char const* text) {
    return std::string("<Row><Cell><Data Type=\"String\">") + label +
           "</Data></Cell><Cell><Data Type=\"String\">" + text + "</Data></Cell></Row>";
}

// The server's reply to every request in the "raw" mode: its categories and a table of
// count rows, best first, Bob's row an account's.
inline std::string ServerReply(int count, char const* category = "Daily") {
    std::string xml = std::string("<hiscore><tables><table table=\"T\" name=\"") + category +
                      "\"/><table table=\"W\" name=\"Weekly\"/></tables><scores>";
    for (int i = 0; i < count; ++i) {
        xml += "<score rank=\"" + std::to_string(i + 1) + "\" score=\"" +
               std::to_string(5000 - i * 10) + "\" name=\"" + (i == 1 ? "Bob" : "Guest") +
               std::to_string(i) + "\" data=\"lev:" + std::to_string(i % 10) + ";\" anonymous=\"" +
               (i == 1 ? "false" : "true") + "\"/>";
    }
    return xml + "</scores></hiscore>";
}

class HiscoreScreenTest : public FrontEndTest {
protected:
    void SetUp() override {
        for (char const* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY",
                                 "all_proxy", "HTTP_PROXY"}) {
            unsetenv(name);
        }
        std::filesystem::remove(kServerFile);
        FrontEndTest::SetUp();
        // The fake server deciphers submissions with the game's own key.
        TPlatform::SetConfig(TPlatform::kEncryptionKey, QZ_SETTINGS_KEY);
        for (char const* file : {"fonts/default.mvec", "scripts/ui.lua", "scripts/hiscores.lua",
                                 "scripts/hiscoresubmit.lua", "sounds/click.ogg",
                                 "sounds/hover.ogg", "audio/sfx/keystroke2.ogg"}) {
            std::string bytes = ReadWhole(std::string(QZ_SOURCE_DIR "/assets/") + file);
            ASSERT_FALSE(bytes.empty()) << file;
            mPlatform.WriteAsset(file, bytes);
        }
        for (auto const& image :
             std::filesystem::directory_iterator(QZ_SOURCE_DIR "/assets/images")) {
            if (image.path().extension() == ".png") {
                mPlatform.WriteAsset("images/" + image.path().filename().string(),
                                     ReadWhole(image.path().string()));
            }
        }
        mPlatform.Rescan();
        TStringTable* strings = TPlatform::GetInstance()->GetStringTable();
        strings->MergeSheet(ReadWhole(QZ_SOURCE_DIR "/assets/strings.xml"));
        strings->MergeSheet(Sheet(SheetRow("future_name", "Future Diner")));
        RegisterGameWindowTypes();
        // As the game does: labels of the scripts are keys of the string sheet.
        Windows()->EnableStringTable(true);
        TPlatform::SetConfig(TPlatform::kHiscoreLocalOnly, "0");
        TPlatform::SetConfig(TPlatform::kHiscoreAnonymous, "0");
    }
    void TearDown() override {
        std::filesystem::remove(kServerFile);
        TPlatform::SetConfig(TPlatform::kHiscoreLocalOnly, "0");
        TPlatform::SetConfig(TPlatform::kHiscoreAnonymous, "0");
        FrontEndTest::TearDown();
    }

    // The catalogue: two restaurants sharing the career table, one without a table, one with
    // a table of its own.
    void Catalogue() {
        AddRestaurant("prehistoric", "zarnoby-pellmoor_career");
        AddRestaurant("medieval", "zarnoby-pellmoor_career");
        AddRestaurant("pirateship", "");
        AddRestaurant("future", "future_table");
    }

    void StartServer() {
        mPort = mServer.Start({QZ_FAKE_HISCORE_SERVER, mLog.Path()}, mLog.Join("stderr.txt"));
        ASSERT_GT(mPort, 0);
        std::ofstream(kServerFile, std::ios::binary)
            << "http://127.0.0.1:" << mPort << "/go/hiscore\n";
    }
    void Reply(std::string const& xml) {
        mLog.WriteFile("reply.xml", xml);
        mLog.WriteFile("mode", "raw\n");
    }

    // The profile with Ann playing the career's first restaurant.
    TSettings* Profile(char const* localOnly = "0", char const* anonymous = "0",
                       char const* player = "Ann") {
        TPlatform::SetConfig(TPlatform::kHiscoreLocalOnly, localOnly);
        TPlatform::SetConfig(TPlatform::kHiscoreAnonymous, anonymous);
        TSettings* settings = Create();
        settings->CreateNewUser(player);
        settings->SetCurrentUser(settings->GetNumUsers() - 1, true);
        settings->SetCurrentRestaurantByName("prehistoric");
        settings->SetCurrentLevel(0);
        settings->SetCurrentGameMode(TSettings::kCareerMode);
        return settings;
    }

    THiscore* Open() {
        TModalWindow* modal = PushDialog("scripts/hiscores.lua");
        modal->SetWindowPos(0, 0);
        modal->SetWindowSize(800, 600);
        EXPECT_TRUE(Windows()->RunScript(modal, "scripts/hiscores.lua"));
        THiscore* screen = TWindow::GetCast<THiscore>(modal->GetChildWindow("hiscores", -1));
        EXPECT_NE(screen, nullptr);
        return screen;
    }

    static bool Press(TWindow* window, char const* name) {
        TMessage message(TMessage::kButtonPress, name, nullptr);
        return window->OnMessage(&message);
    }
    static bool Shown(TWindow* root, char const* name) {
        TWindow* window = root->GetChildWindow(name, -1);
        return window && (window->GetFlags() & TWindow::kWindowEnabled) != 0;
    }
    static std::string Text(TWindow* root, char const* name) {
        TText* text = TWindow::GetCast<TText>(root->GetChildWindow(name, -1));
        return text ? text->GetText().c_str() : "<none>";
    }
    // The names of the windows in the list that show.
    static std::string Showing(TWindow* root, std::initializer_list<char const*> names) {
        std::string out;
        for (char const* name : names) {
            if (Shown(root, name)) {
                out += out.empty() ? name : std::string(" ") + name;
            }
        }
        return out;
    }

    // Runs the screen's polling task on the hand-moved timer until the server answered.
    void AwaitServer(THiscore* screen) {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        TModalWindow* modal = TWindow::GetCast<TModalWindow>(Windows()->GetTopModalWindow());
        while ((screen->mState == THiscore::kAwaitingCategories ||
                screen->mState == THiscore::kAwaitingScores) &&
               Clock::now() < deadline) {
            mTimer.Advance(THiscore::kPollMs);
            modal->DoModalProcess(TTask::kContextIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The submit dialog the screen's "submit" opened on top.
    THiscoreSubmit* OpenSubmit(THiscore* screen) {
        EXPECT_FALSE(Press(screen, "submit"));
        THiscoreSubmit* dialog = dynamic_cast<THiscoreSubmit*>(Windows()->GetTopModalWindow());
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    static TTextEdit* Field(TWindow* dialog, char const* name) {
        return TWindow::GetCast<TTextEdit>(dialog->GetChildWindow(name, -1));
    }
    // Runs the dialog's polling task until it closed or shows its error.
    void AwaitSubmission(THiscoreSubmit* dialog) {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Windows()->GetTopModalWindow() == dialog && !Shown(dialog, "submiterror") &&
               Clock::now() < deadline) {
            mTimer.Advance(THiscoreSubmit::kPollMs);
            dialog->DoModalProcess(TTask::kContextIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static bool Changed(THiscoreSubmit* dialog) {
        TMessage message(TMessage::kTextEditChanged, "nameedit", nullptr);
        return dialog->OnMessage(&message);
    }
    // Every request the server saw, path and deciphered document.
    std::string ServerLog() {
        std::string all;
        for (int n = 1; std::filesystem::exists(mLog.Join(std::to_string(n) + ".done")); ++n) {
            all += mLog.ReadFile(std::to_string(n) + ".target");
            all += mLog.ReadFile(std::to_string(n) + ".doc");
        }
        return all;
    }

    void Walks(char const* const restaurants[2], char const* const tables[2],
               char const* current, char const* shown);

    static constexpr char kServerFile[] = "hiscoreserver.txt";
    qztest::TempDir mLog;
    qztest::TServerProcess mServer;
    int mPort = 0;
};

}  // namespace qztest
