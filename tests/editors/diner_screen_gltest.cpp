// The diner screen ("scripts/mydiner/mydinermenu.lua") under Xvfb on the demo's assets with a
// test profile, the timer moved by hand: a new diner named and furnished, a rename whose name
// holds markup, deleting with one and with two diners, and stepping between diners
// (build/artifacts/diner_screen_test.png).
#include <gtest/gtest.h>

#include <string>

#include "editors/my_diner_window.h"
#include "files/string_table.h"
#include "graphics/texture.h"
#include "play/game_window_fixture.h"
#include "support/test_display.h"
#include "ui/text.h"

namespace {

char const kScreen[] = "scripts/mydiner/mydinermenu.lua";
char const kNameDialog[] = "mydinerentertext";
char const kCreator[] = "scripts/mydiner/dinercreator.lua";

std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }

class DinerScreenTest : public qztest::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        gSettings->CreateNewUser("Ann");
        gSettings->SetCurrentRestaurantByName("medieval");
    }
    void Open() {
        mManager->GetScript()->DoLuaString(
            "return function() DoModal('scripts/mydiner/mydinermenu.lua') end", -1, 0);
        ASSERT_EQ(TopName(), kScreen);
    }
    TModalWindow* Top() { return static_cast<TModalWindow*>(mManager->GetTopModalWindow()); }
    TWindow* Find(char const* name) { return Top()->GetChildWindow(name, -1); }
    bool Offered(char const* name) { return Shown(Find(name)); }
    // Which of the screen's buttons are shown, in a fixed order.
    std::string Buttons() {
        std::string shown;
        for (char const* name : {"new", "edit", "rename", "delete", "play", "previous", "next",
                                 "back"}) {
            if (Offered(name)) {
                shown += shown.empty() ? name : std::string(" ") + name;
            }
        }
        return shown;
    }
    std::string ShownName() {
        TText* text = TWindow::GetCast<TText>(Find("dinername"));
        return text ? S(text->GetText()) : "<none>";
    }
    // The name dialog answered with the text typed, or cancelled.
    void Answer(char const* typed) {
        ASSERT_GE(StepUntilTop(kNameDialog, 5), 0) << TopName();
        if (!typed) {
            Top()->PressButton("mydinertextcancel");
        } else {
            Lua((std::string("SetWindowText('mydinertextedit', '") + typed + "')").c_str());
            Top()->PressButton("mydinertextok");
        }
        // The screen's command goes on once the dialog's close message is read.
        ASSERT_GE(StepUntilTop(kScreen, 5), 0) << TopName();
        for (int i = 0; i < 3; ++i) {
            Step();
        }
    }
    // A new diner through the screen: named, then furnished behind the creator's card.
    void New(char const* typed) {
        Top()->PressButton("new");
        ASSERT_GE(StepUntilTop(kNameDialog, 5), 0) << TopName();
        Lua((std::string("SetWindowText('mydinertextedit', '") + typed + "')").c_str());
        Top()->PressButton("mydinertextok");
        ASSERT_GE(StepUntilTop(kCreator, 5), 0) << TopName();
        ASSERT_GE(StepUntilTop(kScreen, 20), 0) << TopName();
        Step();
    }
    TMyDinerWindow* Preview() { return TWindow::GetCast<TMyDinerWindow>(Find("mydinerpreview")); }
};

TEST_F(DinerScreenTest, ANewDinerIsNamedFurnishedAndRenamedAsTyped) {
    Open();
    // No diner: only a new one or back.
    EXPECT_EQ(Buttons(), "new back");
    EXPECT_EQ(ShownName(), S(TPlatform::GetInstance()->GetStringTable()->GetString(
                               "md_nodiner", "", "", "", "", "")));

    // The offered name; a blank answer keeps it.
    New("  ");
    ASSERT_EQ(gSettings->GetNumMyDiners(), 1);
    EXPECT_EQ(S(gSettings->GetMyDinerName()), "Ann's Diner");
    EXPECT_EQ(Buttons(), "new edit rename delete play back");
    EXPECT_EQ(ShownName(), "Ann's Diner");
    ASSERT_NE(Preview(), nullptr);
    EXPECT_NE(Preview()->GetRestaurant(), nullptr);
    // The map's own restaurant stays current around the screen's work.
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), "medieval");
    // And around the editor's (its first-visit welcome left out).
    gSettings->SetBoolSetting("firstmydiner", false);
    Top()->PressButton("edit");
    ASSERT_GE(StepUntilTop("scripts/mydiner/mydinereditor.lua", 5), 0) << TopName();
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), "mydiner");
    Top()->PressButton("done");
    ASSERT_GE(StepUntilTop(kScreen, 5), 0) << TopName();
    Step();
    EXPECT_EQ(S(gSettings->GetCurrentRestaurantName()), "medieval");

    // Markup in a typed name is text: stored as typed, shown escaped.
    Top()->PressButton("rename");
    Answer("Bo <b>big</b>");
    Step();
    EXPECT_EQ(S(gSettings->GetMyDinerName()), "Bo <b>big</b>");
    EXPECT_EQ(ShownName(), "Bo \\<b>big\\</b>");
    // A rename cancelled keeps the name.
    Top()->PressButton("rename");
    Answer(nullptr);
    Step();
    EXPECT_EQ(S(gSettings->GetMyDinerName()), "Bo <b>big</b>");

    Picture("diner_screen_test.png");

    // A new diner cancelled at its name is not made.
    Top()->PressButton("new");
    Answer(nullptr);
    Step();
    EXPECT_EQ(TopName(), kScreen);
    EXPECT_EQ(gSettings->GetNumMyDiners(), 1);
}

TEST_F(DinerScreenTest, DeletingAndSteppingBetweenDiners) {
    gSettings->CreateMyDiner("First");
    gSettings->CreateMyDiner("Second");
    // Opened with no diner current, the first becomes current.
    gSettings->RestorePreviousMyDiner();
    ASSERT_EQ(S(gSettings->GetMyDinerName()), "");
    Open();
    EXPECT_EQ(S(gSettings->GetMyDinerName()), "First");
    EXPECT_EQ(ShownName(), "First");
    EXPECT_EQ(Buttons(), "new edit rename delete play previous next back");

    Top()->PressButton("next");
    EXPECT_EQ(ShownName(), "Second");
    Top()->PressButton("next");
    EXPECT_EQ(ShownName(), "First");
    Top()->PressButton("previous");
    EXPECT_EQ(ShownName(), "Second");
    EXPECT_EQ(gSettings->GetCurrentMyDinerIndex(), 1);

    // The picture goes with the diner; "no" keeps both.
    std::string guid = S(gSettings->GetMyDinerGUID());
    boost::shared_ptr<TTexture> picture = TTexture::Create(64, 48, false);
    ASSERT_TRUE(picture && picture->Save(str(("user:" + guid + ".jpg").c_str()), 0.9f));
    Top()->PressButton("delete");
    ASSERT_GE(StepUntilTop("scripts/yesno.lua", 5), 0);
    Top()->PressButton("no");
    ASSERT_GE(StepUntilTop(kScreen, 5), 0);
    EXPECT_EQ(gSettings->GetNumMyDiners(), 2);
    Top()->PressButton("delete");
    ASSERT_GE(StepUntilTop("scripts/yesno.lua", 5), 0);
    Top()->PressButton("yes");
    ASSERT_GE(StepUntilTop(kScreen, 5), 0);
    Step();
    EXPECT_EQ(gSettings->GetNumMyDiners(), 1);
    EXPECT_FALSE(TFile::Exists(str(("user:" + guid + ".jpg").c_str())));
    // The first remaining diner, alone: nothing to step to.
    EXPECT_EQ(ShownName(), "First");
    EXPECT_EQ(Buttons(), "new edit rename delete play back");

    // The last one: the screen is back to a new diner or back.
    Top()->PressButton("delete");
    ASSERT_GE(StepUntilTop("scripts/yesno.lua", 5), 0);
    Top()->PressButton("yes");
    ASSERT_GE(StepUntilTop(kScreen, 5), 0);
    Step();
    EXPECT_EQ(gSettings->GetNumMyDiners(), 0);
    EXPECT_EQ(Buttons(), "new back");
    Top()->PressButton("back");
    Step();
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
}

TEST_F(DinerScreenTest, TheMapsDoorOpensTheScreenAndBackReturnsToTheMap) {
    gSettings->CreateMyDiner("Mine");
    mManager->GetScript()->DoLuaString(
        "return function() DoModal('scripts/chooserestaurant.lua') end", -1, 0);
    ASSERT_GE(StepUntilTop("scripts/chooserestaurant.lua", 5), 0) << TopName();
    TWindow* door = Find("mydinerbutton");
    ASSERT_NE(door, nullptr);
    for (int i = 0; i < 30; ++i) {
        Step();
    }
    Click(door);
    ASSERT_GE(StepUntilTop(kScreen, 5), 0) << TopName();
    EXPECT_EQ(ShownName(), "Mine");
    Top()->PressButton("back");
    EXPECT_GE(StepUntilTop("scripts/chooserestaurant.lua", 5), 0) << TopName();
}

}  // namespace
