// The two-player levels: the scan over level files the test writes, the random game, and the
// game-type chooser built from a real screen script with real buttons, texts and slider.
#include "multiplayer/choose_game_type.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/string_table.h"
#include "levels/downloads.h"
#include "levels/levels_fixture.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "ui/button.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/slider.h"
#include "ui/text.h"

namespace {

using qztest::LevelsTest;

char const kPack[] = "downloads/_default/mplevels/_default/";

// A two-player level; a negative number leaves its element out.
std::string Level(int shift, int table, int layout, int difficulty) {
    auto element = [](char const* name, int value) {
        return value < 0 ? std::string()
                         : "<" + std::string(name) + ">" + std::to_string(value) + "</" + name +
                               ">";
    };
    return "<dataroot><endless>" + element("mpShift", shift) + element("mpTableType", table) +
           element("mpLayout", layout) + element("difficulty", difficulty) +
           "<numShiftCustomers>4</numShiftCustomers></endless></dataroot>";
}

std::string Sheet(std::vector<std::pair<std::string, std::string>> const& rows) {
    std::string text = "<Workbook><Worksheet Name=\"s\"><Table>";
    for (auto const& row : rows) {
        text += "<Row><Cell><Data Type=\"String\">" + row.first +
                "</Data></Cell><Cell><Data Type=\"String\">" + row.second +
                "</Data></Cell></Row>";
    }
    return text + "</Table></Worksheet></Workbook>";
}

// "file name short shift table layout difficulty" of each level.
std::vector<std::string> Listed(std::vector<TLevelDefinition> const& levels) {
    std::vector<std::string> lines;
    for (TLevelDefinition const& l : levels) {
        lines.push_back(std::string(l.mFile.c_str()) + " " + l.mName.c_str() + " " +
                        l.mShortName.c_str() + " " + std::to_string(l.mShiftType) + " " +
                        std::to_string(l.mTableType) + " " + std::to_string(l.mLayout) + " " +
                        std::to_string(l.mDifficulty));
    }
    return lines;
}

class ChooseGameTypeTest : public LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        TChooseGameType::ReleaseLevels();
        TMultiplayer::CreateInstance();
    }
    void TearDown() override {
        TChooseGameType::ReleaseLevels();
        TMultiplayer::Release();
        LevelsTest::TearDown();
    }

    // Scans to the end; returns the number of calls.
    static int Scan() {
        int calls = 1;
        while (TChooseGameType::PreLoadLevels()) {
            ++calls;
        }
        return calls;
    }
    static std::string Text(char const* label) {
        str text = TPlatform::GetInstance()->GetStringTable()->GetString(label, 0, nullptr);
        return text.c_str();
    }
    void Restaurant(char const* name, int id, int layout) {
        WriteInfo(name, Info(name, id, "<layout type=\"" + std::to_string(layout) + "\"/>"));
        TRestaurantInfo::GetInstance()->ParseRestaurants();
    }
    // n levels "l00".. of one layout, difficulties rising with the name so that the sort
    // keeps name order; shift 1 on odd numbers, assigned tables on multiples of 3.
    void Levels(int n, int layout = 1) {
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "l%02d.xml", i);
            mPlatform.WriteAsset(kPack + std::string(name), Level(i % 2, i % 3 == 0 ? 1 : 0,
                                                                  layout, i * 3 / n));
        }
    }

    // The chooser's screen: the info line and "ok" beside the chooser, whose four rows each
    // hold a toggle button with four texts, and its "okdisabled" sign.
    TChooseGameType* Open(char const* restaurant) {
        mSettings->SetCurrentRestaurantByName(restaurant);
        mPlatform.WriteAsset("scripts/choosegametype.lua", R"(
            local list = { name = "gametypes", x = 20, y = 60, w = 600, h = 220,
                Text({ name = "okdisabled", x = 0, y = 200, w = 100, h = 20, label = "#no" }) }
            for r = 1, 4 do
                table.insert(list, Button({ name = "button_" .. r, x = 0, y = (r - 1) * 50,
                    w = 560, h = 48, type = 1,
                    Text({ name = "gamename_" .. r, x = 0, y = 0, w = 250, h = 48 }),
                    Text({ name = "gamemode_" .. r, x = 250, y = 0, w = 100, h = 48 }),
                    Text({ name = "tablemode_" .. r, x = 350, y = 0, w = 100, h = 48 }),
                    Text({ name = "difficulty_" .. r, x = 450, y = 0, w = 100, h = 48 }) }))
            end
            MakeDialog({
                Text({ name = "mppickgametypeinfo", x = 20, y = 10, w = 600, h = 40 }),
                Button({ name = "ok", x = 20, y = 300, w = 100, h = 40 }),
                ChooseGameType(list),
            })
        )");
        TModalWindow* modal = new TModalWindow();
        modal->SetName("choosegametype");
        Windows()->PushModal(modal);
        EXPECT_TRUE(Windows()->RunScript(modal, "scripts/choosegametype.lua"));
        return TWindow::GetCast<TChooseGameType>(modal->GetChildWindow("gametypes", -1));
    }
    static TWindow* Find(TWindow* in, std::string const& name) {
        return in->GetChildWindow(name.c_str(), -1);
    }
    static std::string TextOf(TWindow* in, std::string const& name) {
        TText* text = TWindow::GetCast<TText>(Find(in, name));
        return text ? text->GetText().c_str() : "<none>";
    }
    static bool Shown(TWindow* window) {
        return window && (window->GetFlags() & TWindow::kWindowEnabled) != 0;
    }
    static TSlider* SliderOf(TChooseGameType* chooser) { return chooser->GetSlider(); }
    static bool Press(TChooseGameType* chooser, char const* sender) {
        TMessage message(TMessage::kButtonPress, sender, nullptr);
        return chooser->OnMessage(&message);
    }
    static bool Page(TChooseGameType* chooser, int type) {
        TMessage message(type, "scrollup", nullptr);
        return chooser->OnMessage(&message);
    }
};

TEST_F(ChooseGameTypeTest, TheScanReadsOneFileACallInBothPhasesAndSorts) {
    std::string const p = kPack;
    // The sort example: layouts 2, 1, 1 with difficulties 0, 3, 1.
    mPlatform.WriteAsset(p + "a.xml", Level(1, 0, 2, 0));
    mPlatform.WriteAsset(p + "b.xml", Level(0, 1, 1, 3));
    mPlatform.WriteAsset(p + "c.xml", Level(0, 0, 1, 1));
    // A "_loc" twin is read in its place in cheat mode only, and never on its own.
    mPlatform.WriteAsset(p + "d.xml", Level(0, 0, 1, 2));
    mPlatform.WriteAsset(p + "d.xml_loc", Level(1, 1, 1, 0));
    mPlatform.WriteAsset(p + "tutorial.xml", Level(0, 0, 0, 0));
    mPlatform.WriteAsset(p + "broken.xml", "<dataroot><career/></dataroot>");
    mPlatform.WriteAsset(p + "norooot.xml", "<endless><mpLayout>1</mpLayout></endless>");
    mPlatform.WriteAsset(p + "bare.xml", Level(-1, -1, -1, -1));
    mPlatform.WriteAsset("downloads/_default/mplevels/strings.xml",
                         Sheet({{"mplevel_pack_key", "From the pack"}}));
    // The second phase: a restaurant's own two-player levels, beside files that are not.
    mPlatform.WriteAsset("downloads/_default/restaurants/prehistoric/mplevels/r.xml", Level(1, 0, 3, 0));
    Restaurant("prehistoric", 1, 3);

    testing::internal::CaptureStderr();
    int calls = Scan();
    std::string log = testing::internal::GetCapturedStderr();
    // Ten files in the first phase, one in the second, a call for each phase's end.
    EXPECT_EQ(calls, 10 + 1 + 2);
    std::vector<std::string> const plain = {
        p + "bare.xml _default/bare bare 0 0 0 0",
        p + "c.xml _default/c c 0 0 1 1",
        p + "d.xml _default/d d 0 0 1 2",
        p + "b.xml _default/b b 0 1 1 3",
        p + "a.xml _default/a a 1 0 2 0",
        "downloads/_default/restaurants/prehistoric/mplevels/r.xml mplevels/r r 1 0 3 0",
    };
    EXPECT_EQ(Listed(TChooseGameType::GetAllLevels()), plain);
    EXPECT_EQ(Text("mplevel_pack_key"), "From the pack");
    EXPECT_NE(log.find("broken.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("norooot.xml"), std::string::npos) << log;
    EXPECT_EQ(log.find("tutorial.xml"), std::string::npos) << log;

    // Released, a second scan gives the same list, not a doubled one; so does a rescan of
    // the downloads with reload.
    TChooseGameType::ReleaseLevels();
    EXPECT_TRUE(TChooseGameType::GetAllLevels().empty());
    EXPECT_EQ(Scan(), calls);
    EXPECT_EQ(Listed(TChooseGameType::GetAllLevels()), plain);
    testing::internal::CaptureStderr();
    ScanForResources(true, true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Listed(TChooseGameType::GetAllLevels()), plain);
    // Without reload the list stays as it is.
    ScanForResources(false, true);
    EXPECT_EQ(TChooseGameType::GetAllLevels().size(), plain.size());

    // In cheat mode "d" is read from its twin, under its own name.
    TPlatform::SetConfig("cheatmode", "1");
    TChooseGameType::ReleaseLevels();
    testing::internal::CaptureStderr();
    Scan();
    testing::internal::GetCapturedStderr();
    TPlatform::SetConfig("cheatmode", "0");
    std::vector<std::string> cheat = Listed(TChooseGameType::GetAllLevels());
    ASSERT_EQ(cheat.size(), plain.size());
    EXPECT_EQ(cheat[1], p + "d.xml _default/d d 1 1 1 0");
}

TEST_F(ChooseGameTypeTest, APendingDownloadRequestRescansTheLevelsAndNoneLeavesThemAlone) {
    mPlatform.WriteAsset(std::string(kPack) + "a.xml", Level(0, 0, 1, 0));
    mSettings->ResetClientDownloadRequests();
    EXPECT_TRUE(TChooseGameType::GetAllLevels().empty());
    mSettings->mDownloadRequests.push_back(7);
    mSettings->ResetClientDownloadRequests();
    EXPECT_EQ(TChooseGameType::GetAllLevels().size(), 1u);
    EXPECT_TRUE(mSettings->mDownloadRequests.empty());
}

TEST_F(ChooseGameTypeTest, ARandomGameIsALevelSomeRestaurantOfItsLayoutHosts) {
    std::string const p = kPack;
    EXPECT_EQ(S(TChooseGameType::GetRandomGameDescription()), "");
    // Layout 5 has a restaurant but is never chosen; layout 2 has none.
    Restaurant("prehistoric", 1, 1);
    Restaurant("medieval", 2, 1);
    Restaurant("future", 3, 5);
    mPlatform.WriteAsset(p + "five.xml", Level(0, 0, 5, 0));
    mPlatform.WriteAsset(p + "two.xml", Level(0, 0, 2, 0));
    mPlatform.WriteAsset(p + "tutorial.xml", Level(0, 0, 1, 0));
    Scan();
    EXPECT_EQ(S(TChooseGameType::GetRandomGameDescription()), "");

    mPlatform.WriteAsset(p + "one.xml", Level(1, 1, 1, 2));
    mPlatform.WriteAsset(p + "uno.xml", Level(0, 0, 1, 1));
    TChooseGameType::ReleaseLevels();
    Scan();
    TRandom gameplay = mSettings->mRandom;
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        seen.insert(S(TChooseGameType::GetRandomGameDescription()));
    }
    // The restaurant is the first of the layout; both candidates come up.
    EXPECT_EQ(seen, (std::set<std::string>{p + "one.xml:prehistoric:1,1,2", p + "uno.xml:prehistoric:0,0,1"}));
    EXPECT_EQ(gameplay.Rand32(), mSettings->mRandom.Rand32()) << "the gameplay generator moved";
}

TEST_F(ChooseGameTypeTest, TheChooserListsTheFittingLevelsFourAtATime) {
    mPlatform.WriteAsset("downloads/_default/mplevels/strings.xml",
                         Sheet({{"mplevel_l00", "Level Zero"},
                                {"mplevel_l02", "Level Two"},
                                {"mppickgametypeinfo", "Games at %1%:"},
                                {"prehistoric_name", "The Alpha Diner"},
                                {"mpgamemode1", "Shift"},
                                {"mpgamemode2", "Team"},
                                {"mptablemode1", "Assigned"},
                                {"mptablemode2", "Open"},
                                {"mpdifficulty_0", "Easy"},
                                {"mpdifficulty_1", "Medium"},
                                {"mpdifficulty_2", "Hard"}}));
    Restaurant("prehistoric", 1, 1);
    Restaurant("medieval", 2, 2);
    Levels(6);
    // A level of another layout is not listed.
    mPlatform.WriteAsset(std::string(kPack) + "other.xml", Level(0, 0, 2, 0));
    Scan();

    TChooseGameType* chooser = Open("prehistoric");
    ASSERT_TRUE(chooser);
    ASSERT_EQ(chooser->GetLevels().size(), 6u);
    EXPECT_EQ(TextOf(chooser->GetParent(), "mppickgametypeinfo"), "Games at The Alpha Diner:");
    EXPECT_EQ(TextOf(chooser, "gamename_1"), "Level Zero");
    EXPECT_EQ(TextOf(chooser, "gamename_2"), "##### (_default/l01)");
    // l00: shift 0, table 1, difficulty 0; l01: shift 1, table 0, difficulty 0.
    EXPECT_EQ(TextOf(chooser, "gamemode_1"), "Shift");
    EXPECT_EQ(TextOf(chooser, "gamemode_2"), "Team");
    EXPECT_EQ(TextOf(chooser, "tablemode_1"), "Assigned");
    EXPECT_EQ(TextOf(chooser, "tablemode_2"), "Open");
    EXPECT_EQ(TextOf(chooser, "difficulty_1"), "Easy");
    EXPECT_EQ(TextOf(chooser, "difficulty_2"), "Easy");
    EXPECT_EQ(TextOf(chooser, "difficulty_3"), "Medium");
    TButton* first = TWindow::GetCast<TButton>(Find(chooser, "button_1"));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->IsOn()) << "the rows start unchecked";
    ASSERT_TRUE(SliderOf(chooser));
    EXPECT_TRUE(Shown(SliderOf(chooser)->GetHandle()));
    EXPECT_EQ(S(chooser->GetGameTypeSelected()),
              std::string(kPack) + "l00.xml:prehistoric:0,1,0");
    EXPECT_EQ(Lua("return GetGameTypeSelected()"), std::string(kPack) + "l00.xml:prehistoric:0,1,0");

    // At 1.0 the rows show levels 3 to 6.
    chooser->SetSlider(1.0f);
    EXPECT_EQ(chooser->GetFirst(), 2);
    EXPECT_EQ(TextOf(chooser, "gamename_1"), "Level Two");
    EXPECT_EQ(TextOf(chooser, "gamename_4"), "##### (_default/l05)");
    for (int r = 1; r <= 4; ++r) {
        EXPECT_TRUE(Shown(Find(chooser, "button_" + std::to_string(r)))) << r;
        EXPECT_TRUE(Shown(Find(chooser, "difficulty_" + std::to_string(r)))) << r;
    }
    // Paging up steps 4/6 of the way back, through the slider.
    EXPECT_TRUE(Page(chooser, TMessage::kSliderPageUp));
    EXPECT_NEAR(SliderOf(chooser)->GetValue(), 1.0f / 3.0f, 1e-5);
    EXPECT_EQ(chooser->GetFirst(), 0);
    EXPECT_TRUE(Page(chooser, TMessage::kSliderPageUp));
    EXPECT_EQ(SliderOf(chooser)->GetValue(), 0.0f);
    EXPECT_TRUE(Page(chooser, TMessage::kSliderPageDown));
    EXPECT_TRUE(Page(chooser, TMessage::kSliderPageDown));
    EXPECT_EQ(SliderOf(chooser)->GetValue(), 1.0f);
    EXPECT_EQ(chooser->GetFirst(), 2);

    // A row's press enables "ok", hides "okdisabled" and selects first + row - 1.
    TWindow* ok = Find(chooser->GetParent(), "ok");
    ok->SetFlags(ok->GetFlags() & ~unsigned(TWindow::kWindowEnabled));
    EXPECT_TRUE(Shown(Find(chooser, "okdisabled")));
    EXPECT_TRUE(Press(chooser, "button_3"));
    EXPECT_EQ(chooser->GetSelected(), 4);
    EXPECT_TRUE(Shown(ok));
    EXPECT_FALSE(Shown(Find(chooser, "okdisabled")));
    EXPECT_EQ(S(chooser->GetGameTypeSelected()), std::string(kPack) + "l04.xml:prehistoric:0,0,2");
    // Filling the rows checks the selected level's row only, where it shows.
    chooser->SetSlider(0.0f);
    for (int r = 1; r <= 4; ++r) {
        EXPECT_FALSE(TWindow::GetCast<TButton>(Find(chooser, "button_" + std::to_string(r)))->IsOn());
    }
    chooser->SetSlider(1.0f);
    EXPECT_TRUE(TWindow::GetCast<TButton>(Find(chooser, "button_3"))->IsOn());
    EXPECT_FALSE(TWindow::GetCast<TButton>(Find(chooser, "button_2"))->IsOn());
    // A sender without a row number, or another window's press, is not handled.
    EXPECT_FALSE(Press(chooser, "button"));
    EXPECT_FALSE(Press(chooser, "button_"));
    EXPECT_FALSE(Press(chooser, "ok"));
    EXPECT_EQ(chooser->GetSelected(), 4);

    // A hidden chooser takes messages only while the focus lies in its own modal window.
    chooser->SetFlags(chooser->GetFlags() & ~unsigned(TWindow::kWindowEnabled));
    TModalWindow* other = new TModalWindow();
    mScreen->AdoptChild(other, false);
    Windows()->SetFocus(other);
    EXPECT_FALSE(Press(chooser, "button_1"));
    EXPECT_EQ(chooser->GetSelected(), 4);
    Windows()->SetFocus(ok);
    EXPECT_TRUE(Press(chooser, "button_1"));
    EXPECT_EQ(chooser->GetSelected(), 2);
    Windows()->SetFocus(nullptr);
}

TEST_F(ChooseGameTypeTest, TheSecondRowWithTheFifthLevelFirstSelectsTheSeventh) {
    Restaurant("prehistoric", 1, 1);
    Levels(10);
    Scan();
    TChooseGameType* chooser = Open("prehistoric");
    ASSERT_TRUE(chooser);
    chooser->SetSlider(0.85f);  // (10 - 4) x 0.85 = 5.1
    ASSERT_EQ(chooser->GetFirst(), 5);
    EXPECT_TRUE(Press(chooser, "button_2"));
    EXPECT_EQ(chooser->GetSelected(), 6);
    EXPECT_EQ(S(chooser->GetGameTypeSelected()), std::string(kPack) + "l06.xml:prehistoric:0,1,1");
}

TEST_F(ChooseGameTypeTest, AShortListShowsItsRowsAndNoHandleAndAnEmptyOneNothing) {
    Restaurant("prehistoric", 1, 1);
    Restaurant("medieval", 2, 2);
    Levels(3);
    Scan();
    TChooseGameType* chooser = Open("prehistoric");
    ASSERT_TRUE(chooser);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_TRUE(Shown(Find(chooser, "button_" + std::to_string(r)))) << r;
        EXPECT_TRUE(Shown(Find(chooser, "gamename_" + std::to_string(r)))) << r;
    }
    EXPECT_FALSE(Shown(Find(chooser, "button_4")));
    EXPECT_FALSE(Shown(Find(chooser, "tablemode_4")));
    EXPECT_FALSE(Shown(SliderOf(chooser)->GetHandle()));
    chooser->SetSlider(1.0f);
    EXPECT_EQ(chooser->GetFirst(), 0);
    // The fourth row lies beyond the list: the selection stays.
    EXPECT_FALSE(Press(chooser, "button_4"));
    EXPECT_EQ(chooser->GetSelected(), 0);
    Windows()->PopModal("choosegametype");

    // No level fits "medieval": nothing is listed, selected or paged.
    chooser = Open("medieval");
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(chooser->GetLevels().empty());
    EXPECT_EQ(S(chooser->GetGameTypeSelected()), "");
    for (int r = 1; r <= 4; ++r) {
        EXPECT_FALSE(Shown(Find(chooser, "button_" + std::to_string(r)))) << r;
    }
    EXPECT_FALSE(Shown(SliderOf(chooser)->GetHandle()));
    EXPECT_TRUE(Page(chooser, TMessage::kSliderPageDown));
    EXPECT_EQ(SliderOf(chooser)->GetValue(), 0.0f);
    EXPECT_FALSE(Press(chooser, "button_1"));
    EXPECT_EQ(chooser->GetFirst(), 0);
    // A restaurant the catalogue does not know fits nothing either.
    Windows()->PopModal("choosegametype");
    chooser = Open("nowhere");
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(chooser->GetLevels().empty());
}

}  // namespace
