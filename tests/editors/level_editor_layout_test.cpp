// The level editor's layout steps and the editors menu's restaurant picker, on a scratch copy
// of the demo's restaurants, from the real screen scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/editor_fixture.h"
#include "editors/restaurant_picker.h"
#include "graphics/texture.h"
#include "levels/restaurant.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "ui/image.h"
#include "ui/modal_window.h"

namespace {

// Adds nothing to the editor fixture; it gives the layout tests a suite name of their own.
class LevelEditorLayoutTest : public qztest::EditorTest {};

// The steps add up on one editor, so each case starts from the layout the one before it left.
// Two-player layouts are 1 and 2 and wrap at both ends: from 2, a step of -3 lands on 1, and from
// there the odd step 2000000001 lands on 2. The restaurant has to follow at each step.
TEST_F(LevelEditorLayoutTest, TwoPlayerLayoutsStepThroughTheCataloguesAndTakeTheirRestaurant) {
    TLevelEditor* editor = OpenTwoPlayerEditor();
    ASSERT_NE(editor, nullptr);
    // The quick shift is laid out for the first layout: its restaurant is the first one.
    EXPECT_EQ(editor->GetLayoutNumber(), 1);
    EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "prehistoric");
    struct Case {
        int step;
        int layout;
        char const* restaurant;
    } const cases[] = {{1, 2, "medieval"}, {1, 1, "prehistoric"}, {-1, 2, "medieval"},
                       {0, 2, "medieval"}, {-3, 1, "prehistoric"}, {2000000001, 2, "medieval"}};
    for (Case const& c : cases) {
        editor->IncrementLayout(c.step);
        EXPECT_EQ(editor->GetLayoutNumber(), c.layout) << c.step;
        EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), c.restaurant) << c.step;
    }
    // The level keeps the layout it was left at.
    CloseAll();
    // Closing the editor has written the level to the file with "_loc" added to its name, and the
    // last case above ended on layout 2.
    EXPECT_EQ(Value(OnDisk(std::string(kQuickShift) + "_loc"), "mpLayout"), "2");
}

TEST_F(LevelEditorLayoutTest, CareerLayoutsAreTheFiveTableUpgradesAndMatchNoRestaurant) {
    TLevelEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetLayoutNumber(), 0);
    // Career layouts run from 0 to 4. From 0, -1 wraps to 4 and 1 returns to 0; 7 leaves 7 - 5 =
    // 2; and -2000000000 is a multiple of 5, so it stays at 2.
    for (auto step : {std::pair<int, int>(-1, 4), {1, 0}, {7, 2}, {-2000000000, 2}}) {
        editor->IncrementLayout(step.first);
        EXPECT_EQ(editor->GetLayoutNumber(), step.second) << step.first;
    }
    // No restaurant is laid out for layout 3: the restaurant and its floor stay.
    editor->IncrementLayout(1);
    ASSERT_EQ(editor->GetLayoutNumber(), 3);
    // The pointer is kept to show that the scene was not built anew: after the call the world must
    // still hold this same object.
    TRestaurant* scene = editor->GetWorld()->mRestaurant;
    editor->MatchRestaurantToLayout();
    EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "prehistoric");
    EXPECT_EQ(editor->GetWorld()->mRestaurant, scene);
}

TEST_F(LevelEditorLayoutTest, ATwoPlayerStepWithNoRestaurantLayoutKeepsTheLayout) {
    TLevelEditor* editor = OpenTwoPlayerEditor();
    ASSERT_NE(editor, nullptr);
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    std::vector<TRestaurantSetup*> kept;
    // Swapping empties the catalogue for the one step without losing its entries. They are swapped
    // back before the checks, so the rest of the run finds the catalogue whole.
    kept.swap(catalogue->mRestaurants);
    testing::internal::CaptureStderr();
    editor->IncrementLayout(1);
    std::string said = testing::internal::GetCapturedStderr();
    kept.swap(catalogue->mRestaurants);
    EXPECT_EQ(editor->GetLayoutNumber(), 1);
    EXPECT_NE(said.find("no restaurant has a table layout"), std::string::npos) << said;
}

class RestaurantPickerTest : public qztest::EditorTest {
protected:
    // Opens the editors menu and finds the picker in it. A function that returns a value cannot
    // use ASSERT, so a missing picker is only recorded here, and each test asserts mPicker before
    // using it.
    TWindow* OpenMenu() {
        TWindow* menu = Open("DoModal('scripts/editors/editors.lua')");
        mPicker = TWindow::GetCast<TLevelEditorRestaurantPicker>(Find(menu, "restaurantpicker"));
        EXPECT_NE(mPicker, nullptr);
        return menu;
    }
    std::string Picked() { return S(mPicker->GetRestaurant()); }

    // Belongs to the menu window and is null until OpenMenu has run.
    TLevelEditorRestaurantPicker* mPicker = nullptr;
};

TEST_F(RestaurantPickerTest, StepsWrapShowTheNameAndIconAndPassOverTheOwnDiner) {
    TWindow* menu = OpenMenu();
    ASSERT_NE(mPicker, nullptr);
    TImage* icon = TWindow::GetCast<TImage>(Find(menu, "restaurant_icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(Picked(), "prehistoric");
    EXPECT_EQ(Text(menu, "restaurant_name"), "The Stone Age Diner");
    EXPECT_EQ(icon->GetTexture(), TTexture::Get(std::string(kPrehistoric).append("icon/icon").c_str(), 0));

    struct Case {
        // Steps again add up from case to case over two restaurants, so an odd step changes the
        // pick and an even one keeps it. Step 0 must leave the name and the pick alone.
        int step;
        char const* picked;
        char const* shown;
    } const cases[] = {{0, "prehistoric", "The Stone Age Diner"},
                       {1, "medieval", "The Jolly Flagon"},
                       {1, "prehistoric", "The Stone Age Diner"},
                       {-1, "medieval", "The Jolly Flagon"},
                       {-3, "prehistoric", "The Stone Age Diner"},
                       {2000000001, "medieval", "The Jolly Flagon"}};
    for (Case const& c : cases) {
        mPicker->IncrementRestaurant(c.step);
        EXPECT_EQ(Picked(), c.picked) << c.step;
        EXPECT_EQ(Text(menu, "restaurant_name"), c.shown) << c.step;
    }
    // The icon is compared after the last case, which ended on the medieval restaurant, so it must
    // have changed from the one checked at the start.
    EXPECT_EQ(icon->GetTexture(), TTexture::Get(std::string(kMedieval).append("icon/icon").c_str(), 0));

    // The player's own diner between them is passed over in the step's direction.
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    // The list becomes prehistoric, own diner, medieval. From medieval, -1 meets the own diner and
    // goes on to prehistoric; 1 meets it again and goes on to medieval.
    TRestaurantSetup* mine = new TRestaurantSetup();
    mine->mName = TSettings::kMyDinerName;
    catalogue->mRestaurants.insert(catalogue->mRestaurants.begin() + 1, mine);
    mPicker->IncrementRestaurant(-1);
    EXPECT_EQ(Picked(), "prehistoric");
    mPicker->IncrementRestaurant(1);
    EXPECT_EQ(Picked(), "medieval");
    // Taken out before it is deleted, so the shared catalogue keeps no pointer to it.
    catalogue->mRestaurants.erase(catalogue->mRestaurants.begin() + 1);
    delete mine;
}

TEST_F(RestaurantPickerTest, TheMenuOpensTheEditorAtThePickedRestaurantAndKeepsItsButtons) {
    OpenMenu();
    ASSERT_NE(mPicker, nullptr);
    Press("restaurantnext");
    EXPECT_EQ(Picked(), "medieval");
    Press("careerlevels");
    TLevelEditor* editor =
        TWindow::GetCast<TLevelEditor>(Find(Windows()->GetTopModalWindow(), "leveleditorwindow"));
    ASSERT_NE(editor, nullptr);
    // The editor has taken over the picker's restaurant, both in the settings and in the name it
    // shows.
    EXPECT_EQ(S(mSettings->GetCurrentRestaurantName()), "medieval");
    EXPECT_EQ(Shows(editor, "restaurantval"), "medieval");
    // Back on the menu the picker's buttons still step the picker, not the closed editor.
    Windows()->PopModal("scripts/editors/leveleditor.lua");
    // The idle event and the clearing finish the closing, so the press below happens with the
    // editor really gone.
    Send(TEvent::kIdle);
    Windows()->ClearDestroyedWindows();
    Press("restaurantnext");
    // From medieval one step wraps to prehistoric, on the same picker as before: the menu stayed
    // open beneath the editor.
    EXPECT_EQ(Picked(), "prehistoric");
}

}  // namespace
