// The game-type chooser drawn under Xvfb over the demo's assets: the five demo two-player
// levels of the stone-age diner, four rows at a time with their titles, modes and
// difficulties, the slider scrolling to the fifth, and a click on a row checking it and
// enabling "ok". Pictures: build/artifacts/choose_game_type.png and
// choose_game_type_scrolled.png.
#include <gtest/gtest.h>

#include <string>

#include "multiplayer/choose_game_type.h"
#include "multiplayer/multiplayer.h"
#include "play/game_window_fixture.h"
#include "ui/button.h"
#include "ui/image.h"
#include "ui/slider.h"
#include "ui/text.h"

namespace {

// The lobby's panel as a screen script would lay it out: the card, the info line, "ok", and
// the chooser with its four rows (a toggle button with the title, then the mode, table and
// difficulty texts) and a slider on the right.
char const kScript[] = R"(
    require("scripts/ui.lua")
    local function Line(name, x, y, w, size)
        return Text({ name = name, x = x, y = y, w = w, h = 28, label = "",
                      font = { kTextFont, size, kCharcoal }, flags = kVAlignCenter })
    end
    local list = { name = "gametypes", x = 180, y = 130, w = 440, h = 290,
                   hslider = false, railmid = "images/dim.png",
                   sliderimage = "ui/tablenumber_a.png",
                   Line("okdisabled", 0, 266, 300, 16) }
    for r = 1, 4 do
        local y = (r - 1) * 66
        table.insert(list, Button({ name = "button_" .. r, x = 0, y = y, type = 1,
            graphics = { "images/offer_button_normal.png", "images/offer_button_pressed.png",
                         "images/offer_button_hover.png", "images/offer_button_pressed.png" },
            Text({ name = "gamename_" .. r, w = 210, h = 53, label = "",
                   font = { kTextFont, 20, kCream }, flags = kHAlignCenter + kVAlignCenter }) }))
        table.insert(list, Line("gamemode_" .. r, 220, y, 90, 17))
        table.insert(list, Line("tablemode_" .. r, 220, y + 26, 160, 15))
        table.insert(list, Line("difficulty_" .. r, 320, y, 80, 17))
    end
    MakeDialog({
        Bitmap({ name = "background", image = "images/mainmenu_background.png" }),
        Bitmap({ name = "card", x = 160, y = 30, image = "images/intro_panel.png", alpha = true }),
        Text({ name = "mppickgametypeinfo", x = 180, y = 60, w = 440, h = 60, label = "",
               font = { kTextFont, 22, kCharcoal }, flags = kHAlignCenter + kVAlignCenter }),
        DialogButton("ok", "DIALOG_OK", 315, 470),
        ChooseGameType(list),
    })
)";

class ChooseGameTypeScreen : public qztest::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        TMultiplayer::CreateInstance();
        TChooseGameType::ReleaseLevels();
        while (TChooseGameType::PreLoadLevels()) {
        }
    }
    void TearDown() override {
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        TChooseGameType::ReleaseLevels();
        TMultiplayer::Release();
        GameWindowTest::TearDown();
    }
    std::string TextOf(TWindow* in, std::string const& name) {
        TText* text = TWindow::GetCast<TText>(in->GetChildWindow(name.c_str(), -1));
        return text ? S(text->GetText()) : "<none>";
    }
    static std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }
};

TEST_F(ChooseGameTypeScreen, TheDemoLevelsShowFourAtATimeAndARowIsChosenByAClick) {
    gSettings->SetCurrentRestaurantByName("prehistoric");
    TModalWindow* modal = new TModalWindow();
    modal->SetName("choosegametype");
    mManager->PushModal(modal);
    mManager->DoLuaString(modal, kScript);
    TChooseGameType* chooser =
        TWindow::GetCast<TChooseGameType>(modal->GetChildWindow("gametypes", -1));
    ASSERT_TRUE(chooser);
    TWindow* ok = modal->GetChildWindow("ok", -1);
    ASSERT_TRUE(ok);
    ok->SetFlags(ok->GetFlags() & ~unsigned(TWindow::kWindowEnabled));
    TText* okdisabled = TWindow::GetCast<TText>(chooser->GetChildWindow("okdisabled", -1));
    ASSERT_TRUE(okdisabled);
    okdisabled->SetText("Pick a game first");

    ASSERT_EQ(chooser->GetLevels().size(), 5u);
    EXPECT_EQ(TextOf(modal, "mppickgametypeinfo"),
              "Pick a game to play at The Stone Age Diner:");
    // Layout 1 throughout: difficulty, then name.
    char const* const firstPage[4][4] = {
        {"Quick Shift", "Showdown", "Open floor", "Easy"},
        {"Team Floor", "Team", "Open floor", "Easy"},
        {"Your Tables, My Tables", "Showdown", "Assigned tables", "Medium"},
        {"Team Stations", "Team", "Assigned tables", "Medium"},
    };
    for (int r = 0; r < 4; ++r) {
        std::string const n = std::to_string(r + 1);
        SCOPED_TRACE(n);
        EXPECT_EQ(TextOf(chooser, "gamename_" + n), firstPage[r][0]);
        EXPECT_EQ(TextOf(chooser, "gamemode_" + n), firstPage[r][1]);
        EXPECT_EQ(TextOf(chooser, "tablemode_" + n), firstPage[r][2]);
        EXPECT_EQ(TextOf(chooser, "difficulty_" + n), firstPage[r][3]);
    }
    TSlider* slider = chooser->GetSlider();
    ASSERT_TRUE(slider);
    EXPECT_TRUE(Shown(slider->GetHandle())) << "five levels need the handle";

    // A click on the second row checks it, selects "teamfloor" and enables "ok".
    TButton* second = TWindow::GetCast<TButton>(chooser->GetChildWindow("button_2", -1));
    ASSERT_TRUE(second);
    Click(second);
    Step();
    EXPECT_TRUE(second->IsOn());
    EXPECT_EQ(chooser->GetSelected(), 1);
    EXPECT_TRUE(Shown(ok));
    EXPECT_FALSE(Shown(okdisabled));
    EXPECT_EQ(LuaText("GetGameTypeSelected()"),
              "downloads/_default/mplevels/_default/teamfloor.xml:prehistoric:1,0,0");
    Picture("choose_game_type.png");

    // Scrolled to the end, the rows show levels 2 to 5: the busy shift comes last.
    chooser->SetSlider(1.0f);
    EXPECT_EQ(chooser->GetFirst(), 1);
    EXPECT_EQ(TextOf(chooser, "gamename_1"), "Team Floor");
    EXPECT_EQ(TextOf(chooser, "gamename_4"), "Busy Shift");
    EXPECT_EQ(TextOf(chooser, "difficulty_4"), "Hard");
    EXPECT_TRUE(TWindow::GetCast<TButton>(chooser->GetChildWindow("button_1", -1))->IsOn())
        << "the selected level moved up a row";
    EXPECT_FALSE(second->IsOn());
    Picture("choose_game_type_scrolled.png");
}

}  // namespace
