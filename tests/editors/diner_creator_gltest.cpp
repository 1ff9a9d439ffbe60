// The diner creator and the user-made diner launcher under Xvfb, on a scratch copy of the
// demo's assets whose diner items are cut to 45 pictures, with the platform timer moved by
// hand: the creator's scan by ticks, the diner it sets up, its card closed; the launcher's
// states and the Lua texts it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editors/diner_creator.h"
#include "editors/my_diner_editor.h"
#include "editors/my_diner_window.h"
#include "levels/downloads.h"
#include "levels/my_diner.h"
#include "lua/lua_table.h"
#include "play/game_window_fixture.h"
#include "ui/message.h"
#include "ui/window_style.h"

namespace fs = std::filesystem;

namespace {

typedef TMyDiner MD;

char const kCreatorScript[] = "scripts/mydiner/dinercreator.lua";
char const kLauncherScript[] = "scripts/ugcdinerlauncher.lua";
std::string const kArea = "assets/downloads/_default/mydiner/";

std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }

// Remembers the diner messages it hears.
class DinerMessages : public TMessageListener {
public:
    bool OnMessage(TMessage* message) override {
        if (message && message->mType == TMyDinerWindowListener::kMyDinerChanged) {
            mNames.push_back(S(message->mName));
        }
        return false;
    }
    std::vector<std::string> mNames;
};

class DinerCreatorTest : public qztest::GameWindowTest {
protected:
    void BeforeProfile() override {
        // The metrics file is kept by such builds only.
        TPlatform::SetConfig(TPlatform::kFirstPeek, "1");
    }
    std::string ResourceFolder() override {
        fs::copy(std::string(QZ_SOURCE_DIR) + "/assets", mCopy.Join("assets"),
                 fs::copy_options::recursive);
        // 60 item pictures in the demo; the second seating loses its chairs and most of its
        // tables (chairs and tables other than the first are no items, but are scanned).
        std::string cherry = mCopy.Join(kArea + "seating_cherry/red/");
        fs::remove_all(cherry + "chairs");
        for (char const* table : {"2_2top", "table3_2top", "table3_4top", "table3_6top",
                                  "table4_2top", "table4_4top", "table4_6top"}) {
            fs::remove(cherry + "tables/" + table + ".png");
        }
        return mCopy.Path();
    }
    void SetUp() override {
        GameWindowTest::SetUp();
        gSettings->CreateNewUser("Ann");
        gSettings->SetCurrentRestaurantByName("medieval");
    }
    // The download area's item pictures in scan order.
    static std::vector<std::string> ScanOrder() {
        std::vector<std::string> files;
        str cursor;
        while (GetNextDownloadFile("mydiner", &cursor)) {
            std::string file = S(cursor);
            bool picture = file.find(".jpg") != std::string::npos ||
                           (file.find(".png") != std::string::npos &&
                            file.find("/m/") == std::string::npos);
            if (picture) {
                files.push_back(file);
            }
        }
        return files;
    }
    TDinerCreator* OpenCreator() {
        mManager->GetScript()->DoLuaString(
            "return function() DoModal('scripts/mydiner/dinercreator.lua') end", -1, 0);
        EXPECT_EQ(TopName(), kCreatorScript);
        TWindow* top = mManager->GetTopModalWindow();
        TDinerCreator* creator =
            top ? TWindow::GetCast<TDinerCreator>(top->GetChildWindow("dinercreator", -1))
                : nullptr;
        EXPECT_NE(creator, nullptr);
        return creator;
    }
    TUGCDinerLauncher* OpenLauncher() {
        mManager->GetScript()->DoLuaString(
            "return function() DoModal('scripts/ugcdinerlauncher.lua') end", -1, 0);
        EXPECT_EQ(TopName(), kLauncherScript);
        TWindow* top = mManager->GetTopModalWindow();
        TUGCDinerLauncher* launcher =
            top ? TWindow::GetCast<TUGCDinerLauncher>(top->GetChildWindow("ugcdinerlauncher", -1))
                : nullptr;
        EXPECT_NE(launcher, nullptr);
        return launcher;
    }
    // The fourteen stored choices and the layout, "|" between them.
    static std::string Choices() {
        std::string all = std::to_string(gSettings->GetMyDinerLayout());
        for (int i = 0; i < MD::kNumMyDinerOptions; ++i) {
            all += "|" + S(gSettings->GetMyDinerChoice(i, "<none>"));
        }
        return all;
    }
    // The launcher's calls, recorded instead of made, from here on.
    void RecordLauncherCalls() {
        Lua("gCalls = {} "
            "PopModal = function(n) table.insert(gCalls, 'PopModal ' .. n) end "
            "DoModal = function(n) table.insert(gCalls, 'DoModal ' .. n) end "
            "RestorePreviousMyDiner = function() table.insert(gCalls, 'Restore') end");
    }
    // One 50-ms launcher tick in 16-ms steps.
    void LauncherTick() {
        for (int i = 0; i < 4; ++i) {
            Step();
        }
    }

    qztest::TempDir mCopy;
};

TEST_F(DinerCreatorTest, FortyFiveItemsAreScannedInThreeTicksAndTheCardCloses) {
    std::vector<std::string> order = ScanOrder();
    ASSERT_EQ(order.size(), 45u);
    gSettings->CreateMyDiner("Set up");
    // A diner set up before keeps every choice.
    gSettings->InitializeMyDiner();
    gSettings->SetMyDinerLayout(2, false);
    gSettings->SetMyDinerChoice(MD::kFloor, "downloads/_default/mydiner/floor_wood/honeyplanks/item",
                                false);
    gSettings->SetMyDinerChoice(MD::kSeating, "downloads/_default/mydiner/seating_cherry/red",
                                true);
    std::string before = Choices();

    TDinerCreator* creator = OpenCreator();
    ASSERT_NE(creator, nullptr);
    TMyDinerEditor* editor = creator->GetEditor();
    ASSERT_NE(editor, nullptr);
    // Owned, never a child: nothing draws it.
    EXPECT_EQ(editor->GetParent(), nullptr);
    EXPECT_TRUE(creator->IsKindOf(TDinerCreator::ClassId()));
    EXPECT_TRUE(creator->IsKindOf(TWindow::ClassId()));
    EXPECT_FALSE(creator->IsKindOf(TMyDinerWindow::ClassId()));

    Step();
    EXPECT_FALSE(creator->IsDone());
    EXPECT_EQ(S(creator->GetCursor()), order[19]);
    Step();
    EXPECT_FALSE(creator->IsDone());
    EXPECT_EQ(S(creator->GetCursor()), order[39]);
    testing::internal::CaptureStderr();
    Step();
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(creator->IsDone());
    EXPECT_TRUE(editor->AssetsLoaded());
    EXPECT_EQ(editor->GetAssets(MD::kSeating).size(), 2u);
    // The editor set the diner up: the live diner, as the saved picture is not there yet.
    EXPECT_NE(editor->GetRestaurant(), nullptr);
    EXPECT_EQ(messages.find("no modal window"), std::string::npos) << messages;
    // The card is gone, and the creator with it.
    EXPECT_NE(TopName(), kCreatorScript);
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    Step();
    EXPECT_EQ(Choices(), before);
    // Its editor made the diner current, as every diner editor does; the diner screen puts the
    // map's restaurant back.
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), "mydiner");
}

TEST_F(DinerCreatorTest, ANewDinerGetsRandomChoicesFromTheFullLists) {
    mData->mRandom.Seed(20261228);
    gSettings->CreateMyDiner("New");
    ASSERT_FALSE(gSettings->MyDinerInitialized());
    TDinerCreator* creator = OpenCreator();
    ASSERT_NE(creator, nullptr);
    TMyDinerEditor* editor = creator->GetEditor();
    for (int i = 0; i < 3 && !creator->IsDone(); ++i) {
        Step();
    }
    ASSERT_TRUE(creator->IsDone());
    EXPECT_TRUE(gSettings->MyDinerInitialized());
    int defaults = 0;
    for (int option = 0; option < MD::kNumMyDinerOptions; ++option) {
        std::string choice = S(gSettings->GetMyDinerChoice(option, MD::kMyDinerDefaults[option]));
        defaults += choice == MD::kMyDinerDefaults[option] ? 1 : 0;
        std::vector<TMyDinerAsset> const& list = editor->GetAssets(option);
        if (list.empty()) {
            continue;
        }
        bool listed = false;
        for (TMyDinerAsset const& item : list) {
            listed = listed || S(item.mPath) == choice;
        }
        EXPECT_TRUE(listed) << option << " " << choice;
    }
    EXPECT_LT(defaults, MD::kNumMyDinerOptions);
}

TEST_F(DinerCreatorTest, TheCreatorsEndRecordsTheDinerAndAnnouncesIt) {
    DinerMessages* heard = new DinerMessages();
    mManager->AdoptMessageListener(heard);
    gSettings->CreateMyDiner("Mine");
    TDinerCreator* creator = OpenCreator();
    ASSERT_NE(creator, nullptr);
    for (int i = 0; i < 3 && !creator->IsDone(); ++i) {
        Step();
    }
    Step();
    mManager->DispatchMessages();
    EXPECT_EQ(heard->mNames, std::vector<std::string>{"kMyDinerChanged"});
    std::ifstream in(S(TFile::mUserDir) + "/metrics.txt");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("\"MyDinerData\""), std::string::npos) << all;
}

TEST_F(DinerCreatorTest, ACreatorOutsideAModalSetsTheDinerUpAndStopsWithADebugLine) {
    gSettings->CreateMyDiner("Loose");
    TWindow holder;
    TDinerCreator* creator = new TDinerCreator();
    holder.AdoptChild(creator, false);
    ASSERT_EQ(luaL_dostring(L(), "return {}"), 0);
    TLuaTable table(L());
    TWindowStyle style(&table);
    creator->PostChildrenInit(style);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(creator->OnTaskAnimate());
    }
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(creator->IsDone());
    EXPECT_NE(creator->GetEditor()->GetRestaurant(), nullptr);
    EXPECT_NE(messages.find("Diner creator: no modal window of its own to close"),
              std::string::npos)
        << messages;
    // Nothing was popped, and the stopped animation runs no more ticks.
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("no modal window"), std::string::npos) << messages;
}

TEST_F(DinerCreatorTest, TheLauncherWithNothingToRequestStartsTheDinersChoiceOnce) {
    gSettings->CreateMyDiner("Mine");
    TUGCDinerLauncher* launcher = OpenLauncher();
    ASSERT_NE(launcher, nullptr);
    EXPECT_TRUE(launcher->IsKindOf(TUGCDinerLauncher::ClassId()));
    EXPECT_TRUE(launcher->IsKindOf(TWindow::ClassId()));
    EXPECT_EQ(launcher->GetRequests(), 0);
    EXPECT_EQ(launcher->GetState(), TUGCDinerLauncher::kReady);
    RecordLauncherCalls();
    Step();
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), "medieval");
    LauncherTick();
    EXPECT_EQ(launcher->GetState(), TUGCDinerLauncher::kDone);
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), TSettings::kMyDinerName);
    EXPECT_EQ(Calls(),
              "PopModal scripts/ugcdinerlauncher.lua, DoModal scripts/chooseugcdifficulty.lua, "
              "Restore");
    for (int i = 0; i < 5; ++i) {
        LauncherTick();
    }
    EXPECT_EQ(Calls(),
              "PopModal scripts/ugcdinerlauncher.lua, DoModal scripts/chooseugcdifficulty.lua, "
              "Restore");
}

TEST_F(DinerCreatorTest, TheLauncherWaitsForContentAndClosesWhenItIsMissing) {
    TUGCDinerLauncher* launcher = OpenLauncher();
    ASSERT_NE(launcher, nullptr);
    RecordLauncherCalls();
    // Content asked for: nothing happens while it waits.
    launcher->SetState(TUGCDinerLauncher::kWaiting);
    for (int i = 0; i < 5; ++i) {
        LauncherTick();
    }
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(launcher->GetState(), TUGCDinerLauncher::kWaiting);
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), "medieval");
    // Content missing: the card closes, once.
    launcher->SetState(TUGCDinerLauncher::kContentMissing);
    LauncherTick();
    EXPECT_EQ(launcher->GetState(), TUGCDinerLauncher::kDone);
    LauncherTick();
    EXPECT_EQ(Calls(), "PopModal scripts/ugcdinerlauncher.lua");
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), "medieval");
}

TEST_F(DinerCreatorTest, TheLaunchersTextOpensTheDinersEndlessChoice) {
    gSettings->CreateMyDiner("Mine");
    gSettings->SetCurrentGameMode(TSettings::kCareerMode);
    ASSERT_NE(OpenLauncher(), nullptr);
    ASSERT_GE(StepUntilTop("scripts/chooseugcdifficulty.lua", 10), 0) << TopName();
    EXPECT_EQ(gSettings->GetCurrentGameModeInt(), TSettings::kEndlessMode);
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), TSettings::kMyDinerName);
    TWindow* top = mManager->GetTopModalWindow();
    EXPECT_NE(top->GetChildWindow("easy", -1), nullptr);
    // "back": the launcher's text goes on and makes the recorded previous diner current,
    // which is none.
    static_cast<TModalWindow*>(top)->PressButton("back");
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    EXPECT_EQ(S(gSettings->GetMyDinerName()), "");
}

}  // namespace
