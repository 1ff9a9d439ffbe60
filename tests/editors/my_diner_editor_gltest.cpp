// The diner editor as the diner screen opens it (DoModal of "scripts/mydiner/mydinereditor.lua")
// under Xvfb, on a scratch copy of the demo's asset folder with more floors and paths: the row
// of icons and its pages, the categories, choices applied to the live diner, undo, the pictures
// it saves, the first visit's dialogs, new content, and what its closing leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editors/icon_button.h"
#include "editors/my_diner_editor.h"
#include "editors/my_diner_window.h"
#include "files/prefs.h"
#include "frontend/closet_fixture.h"
#include "graphics/animated_texture.h"
#include "graphics/texture.h"
#include "levels/my_diner.h"
#include "levels/static_overlay.h"
#include "play/game_window_fixture.h"
#include "stations/drink_station.h"
#include "stations/oven.h"
#include "stations/shelf_station.h"
#include "stations/table.h"
#include "support/test_support.h"
#include "ui/text.h"

namespace {

typedef TMyDiner MD;

// Serves as the script's path in DoModal and as the name TopName() reports for the screen, so Open
// and Close can tell by it whether the editor is on top.
char const* const kScreen = "scripts/mydiner/mydinereditor.lua";
std::string const kArea = "downloads/_default/mydiner/";
// Floors and paths added to the demo's two each: 12 floors and 10 paths.
int const kExtraFloors = 10;
// The two totals differ on purpose in the paging test: twelve leaves a last page of two, while ten
// is a multiple of the five icons in a row, so the count itself falls on a page boundary.
int const kExtraPaths = 8;

// A str can hand back a null c_str(), and building a std::string from null is undefined, so null
// becomes the empty string.
std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string, so callers that must tell a missing file from an empty one check that it exists first.
std::string Bytes(std::string const& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks for the two bytes FF D8 that start every JPEG. The casts matter: where char is signed, a
// byte of FF compares as -1 and would never equal 0xFF. A missing file reads as empty and gives
// false.
bool IsJpeg(std::string const& file) {
    std::string bytes = Bytes(file);
    return bytes.size() > 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8;
}

// Open puts the screen up and keeps its modal window in mScreenModal; Named, Icon, Row and Label
// search below that window, and Close takes it down and clears the pointer. A test may open and
// close several times, but the helpers find windows only between the two calls.
class DinerEditorTest : public qztest::CustomersWindowTest {
protected:
    // Builds the asset folder in mCopy, so tests can add files without touching the source tree.
    // What it returns is the folder that holds "assets", not "assets" itself.
    std::string ResourceFolder() override {
        std::filesystem::path assets = mCopy.Join("assets");
        std::filesystem::copy(std::string(QZ_SOURCE_DIR) + "/assets", assets,
                              std::filesystem::copy_options::recursive);
        std::filesystem::path floor = assets / (kArea + "floor_default/cobblestone-gray/item.png");
        std::filesystem::path path = assets / (kArea + "path_woven/redrunner/item.png");
        for (int i = 0; i < kExtraFloors; ++i) {
            // Each copy gets a folder of its own and keeps the name item.png, because the
            // catalogue lists an item by its path without the extension: floor_more/f3/item.
            std::filesystem::path to = assets / (kArea + "floor_more/f" + std::to_string(i));
            std::filesystem::create_directories(to);
            std::filesystem::copy_file(floor, to / "item.png");
        }
        for (int i = 0; i < kExtraPaths; ++i) {
            std::filesystem::path to = assets / (kArea + "path_more/p" + std::to_string(i));
            std::filesystem::create_directories(to);
            std::filesystem::copy_file(path, to / "item.png");
            // A path item has an animation file beside its picture, so both are copied.
            // replace_extension changes the path it is called on, hence the temporary copy;
            // otherwise the next round would look for the picture under the .anm name.
            std::filesystem::copy_file(std::filesystem::path(path).replace_extension(".anm"),
                                       to / "item.anm");
        }
        return mCopy.Path();
    }
    void SetUp() override {
        CustomersWindowTest::SetUp();
        // A failed assertion returns from SetUp at once, so without sound no user is created.
        ASSERT_TRUE(mPlatform->InitSound());
        gSettings->CreateNewUser("Ann");
    }

    // The editor's screen on top, as the diner screen opens it.
    TMyDinerEditor* Open(bool firstVisit = false) {
        // The setting counts as true until it is stored, so a plain Open turns it off to keep the
        // first visit's dialogs from covering the editor. With firstVisit the stored value is left
        // alone, which also lets a test check a second visit.
        if (!firstVisit) {
            gSettings->SetBoolSetting("firstmydiner", false);
        }
        // Googletest allows one stderr capture at a time. A test must therefore end its own
        // capture before it calls Open or Choose, which both start one.
        testing::internal::CaptureStderr();
        mManager->GetScript()->DoLuaString(
            str("return function() DoModal('") + kScreen + "') end", -1, 0);
        mMessages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(TopName(), kScreen);
        TWindow* top = mManager->GetTopModalWindow();
        TMyDinerEditor* editor = top ? TWindow::GetCast<TMyDinerEditor>(
                                           top->GetChildWindow("mydinereditor", -1))
                                     : nullptr;
        // This records a failure but does not stop the test, and null is still returned. Callers
        // have to assert on the result before they use it.
        EXPECT_NE(editor, nullptr);
        mScreenModal = top;
        return editor;
    }
    // Closed as its script closes it.
    void Close() {
        // The close request takes effect over the following steps, so up to five are run while the
        // screen is still on top. If it is there after that, the expectation below fails instead
        // of the loop running on.
        mManager->DoLuaString(mScreenModal, "CloseWindow()");
        for (int i = 0; i < 5 && TopName() == kScreen; ++i) {
            Step();
        }
        EXPECT_NE(TopName(), kScreen);
        // The script's coroutine ends.
        Step();
        // After this the modal window may be gone, so the pointer is cleared next; Named and Icon
        // then return null instead of reaching into a destroyed window.
        mManager->ClearDestroyedWindows();
        mScreenModal = nullptr;
    }
    TWindow* Named(char const* name) {
        return mScreenModal ? mScreenModal->GetChildWindow(name, -1) : nullptr;
    }
    // Gives null when the row has no icon in that place. On the last page of twelve floors only
    // icons 0 and 1 exist.
    TIconButton* Icon(int n) {
        return TWindow::GetCast<TIconButton>(
            mScreenModal ? mScreenModal->GetChildWindow(str::getFormatted("icon_%d", n), 1)
                         : nullptr);
    }
    // The paths the row shows, in order.
    std::vector<std::string> Row() {
        // Places without an icon are skipped, so the size of the result is the number of icons
        // shown.
        std::vector<std::string> row;
        for (int n = 0; n < 5; ++n) {
            if (TIconButton* icon = Icon(n)) {
                row.push_back(S(icon->GetItem().mPath));
            }
        }
        return row;
    }
    // Stops at the end of the list: from 10 with a count of 5, a list of twelve gives two paths,
    // and a start past the end gives none. This is the same cut the row makes on its last page.
    static std::vector<std::string> Paths(TMyDinerEditor* editor, int category, size_t from,
                                          size_t count) {
        std::vector<std::string> paths;
        std::vector<TMyDinerAsset> const& list = editor->GetAssets(category);
        for (size_t i = from; i < list.size() && i < from + count; ++i) {
            paths.push_back(S(list[i].mPath));
        }
        return paths;
    }
    // The first item of the category that the test may pick.
    static TMyDinerAsset Item(TMyDinerEditor* editor, int category, std::string const& path,
                              int layout = -1) {
        // One counter file can be listed twice with different layouts, as layout_4 is with 3 and
        // 2, so a path alone may not settle which item is meant. A negative layout takes the first
        // match. The item is returned by value, so a test can change it without changing the
        // catalogue.
        for (TMyDinerAsset const& item : editor->GetAssets(category)) {
            if (S(item.mPath) == path && (layout < 0 || item.mLayout == layout)) {
                return item;
            }
        }
        ADD_FAILURE() << path << " is not listed in category " << category;
        return TMyDinerAsset();
    }
    // Applies the item as a click on its icon would, with its category shown.
    void Choose(TMyDinerEditor* editor, int category, TMyDinerAsset const& item) {
        // Turns the category into its position in uiOrder, since the editor is steered by mode and
        // not by category; the floor, for example, is mode 2. A category absent from the table
        // gives the table's length, which is no valid mode, and the assertion below then leaves
        // Choose before anything is applied.
        int mode = int(std::find(std::begin(TMyDinerEditor::uiOrder),
                                 std::end(TMyDinerEditor::uiOrder), category) -
                       std::begin(TMyDinerEditor::uiOrder));
        editor->SetCurrentChoiceMode(mode);
        ASSERT_EQ(editor->GetCategory(), category);
        testing::internal::CaptureStderr();
        editor->ActivateChoice(item);
        mMessages = testing::internal::GetCapturedStderr();
    }
    // The stored choice, the diner's default when there is none.
    std::string Choice(int category) {
        return S(gSettings->GetMyDinerChoice(category, MD::kMyDinerDefaults[category]));
    }
    std::string Label(char const* name) {
        TText* text = TWindow::GetCast<TText>(Named(name));
        // The marker text keeps a window that does not exist apart from one whose text is empty.
        return text ? S(text->GetText()) : "<missing>";
    }

    qztest::TempDir mCopy;
    // Not owned; null before the first Open and after each Close.
    TWindow* mScreenModal = nullptr;
    // The stderr text of the latest capture, printed with a failure or searched for complaints.
    std::string mMessages;
};

TEST_F(DinerEditorTest, TheRowPagesByFivesAndTheCategoriesGoRound) {
    gSettings->CreateMyDiner("Mine");
    TMyDinerEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    // The script showed the first category: scenery.
    EXPECT_EQ(editor->GetMode(), 0);
    EXPECT_EQ(editor->GetCategory(), int(MD::kScenery));
    EXPECT_EQ(Label("mydinercategory"), "Scenery");

    // Twelve floors: 0, 5, 10 and round to 0; back from 0 to 10.
    Lua("SetCurrentChoiceMode(2)");
    ASSERT_EQ(editor->GetCategory(), int(MD::kFloor));
    EXPECT_EQ(Label("mydinercategory"), "Floor");
    ASSERT_EQ(editor->GetAssets(MD::kFloor).size(), size_t(2 + kExtraFloors));
    EXPECT_EQ(editor->GetItemCount(), 12);
    // The row is compared with the editor's own list, so the test holds whatever order the
    // catalogue puts the floors in.
    EXPECT_EQ(Row(), Paths(editor, MD::kFloor, 0, 5));
    // Centred on the style's places: 110 apart from x 180, on y 508.
    for (int n = 0; n < 5; ++n) {
        TRect rect;
        ASSERT_NE(Icon(n), nullptr) << n;
        // The icons are siblings of the editor, not its children, which is why Icon searches from
        // the modal window.
        EXPECT_EQ(Icon(n)->GetParent(), editor->GetParent());
        Icon(n)->GetWindowRect(&rect);
        // A place is the centre of an icon, and the rectangle starts 50 left of it and 50 above.
        // Icon 4 is centred on x 620, so its left edge is at 570.
        EXPECT_EQ(rect.left, 180 + n * 110 - 50) << n;
        EXPECT_EQ(rect.top, 508 - 50) << n;
    }
    EXPECT_FALSE(Shown(Named("iconleft")));
    EXPECT_TRUE(Shown(Named("iconright")));
    // The rows run in sequence, each starting from the offset the one before it left. The left
    // arrow shows when the offset is above 0, the right one when offset + 5 is below 12. From 10 a
    // step forward would reach 15, past the end, so it goes to 0.
    struct {
        int pages;
        int offset;
        size_t shown;
        bool left, right;
    } const steps[] = {{1, 5, 5, true, true},   {1, 10, 2, true, false}, {1, 0, 5, false, true},
                       {-1, 10, 2, true, false}, {-1, 5, 5, true, true},  {-1, 0, 5, false, true}};
    for (auto const& step : steps) {
        editor->AdvanceIcons(step.pages);
        EXPECT_EQ(editor->GetScrollOffset(), step.offset) << step.pages;
        EXPECT_EQ(Row(), Paths(editor, MD::kFloor, size_t(step.offset), 5)) << step.offset;
        EXPECT_EQ(Row().size(), step.shown) << step.offset;
        EXPECT_EQ(Shown(Named("iconleft")), step.left) << step.offset;
        EXPECT_EQ(Shown(Named("iconright")), step.right) << step.offset;
    }

    // Ten paths: back from 0 gives 10, the count, so 0: the row is left as it is.
    Lua("SetCurrentChoiceMode(4)");
    ASSERT_EQ(editor->GetItemCount(), 2 + kExtraPaths);
    // The pointer is kept to see whether the row is built again: the same icon object means it was
    // left alone, another one means that the page was really turned.
    TIconButton* first = Icon(0);
    editor->AdvanceIcons(-1);
    EXPECT_EQ(editor->GetScrollOffset(), 0);
    EXPECT_EQ(Icon(0), first);
    Lua("AdvanceIcons(1)");
    EXPECT_EQ(editor->GetScrollOffset(), 5);
    EXPECT_NE(Icon(0), first);

    // Round the categories either way; modes outside the table are refused, big steps go round.
    editor->SetCurrentChoiceMode(13);
    EXPECT_EQ(Label("mydinercategory"), "Music");
    Lua("AdvanceCategory(1)");
    EXPECT_EQ(editor->GetMode(), 0);
    EXPECT_EQ(editor->GetCategory(), int(MD::kScenery));
    EXPECT_EQ(editor->GetScrollOffset(), 0);
    Lua("AdvanceCategory(-1)");
    EXPECT_EQ(editor->GetMode(), 13);
    EXPECT_EQ(editor->GetCategory(), int(MD::kMusic));
    testing::internal::CaptureStderr();
    // Both modes lie just outside the range 0 to 13. Each call must leave mode 13 in place, and
    // the message must name the refused mode.
    Lua("SetCurrentChoiceMode(14) SetCurrentChoiceMode(-1)");
    std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_EQ(editor->GetMode(), 13);
    EXPECT_NE(refused.find("category mode 14"), std::string::npos) << refused;
    // The expected mode is the sum brought into 0 to 13: 13 + 15 = 28 gives 0, and 0 - 29 = -29
    // gives 13 after adding 42. The negative cases matter because the % of C++ would leave -1 for
    // -29, an index outside the table.
    struct {
        int from, step, mode;
    } const turns[] = {{13, 15, 0}, {0, -29, 13}, {5, 28, 5}, {3, -17, 0}};
    for (auto const& turn : turns) {
        editor->SetCurrentChoiceMode(turn.from);
        editor->AdvanceCategory(turn.step);
        EXPECT_EQ(editor->GetMode(), turn.mode) << turn.from << " + " << turn.step;
        EXPECT_EQ(editor->GetCategory(), TMyDinerEditor::uiOrder[turn.mode]);
    }
    // Every category of the demo has items.
    for (int mode = 0; mode < 14; ++mode) {
        editor->SetCurrentChoiceMode(mode);
        EXPECT_NE(Icon(0), nullptr) << mode;
    }
}

TEST_F(DinerEditorTest, ChoicesChangeTheLiveDinerAtOnce) {
    gSettings->CreateMyDiner("Mine");
    TMyDinerEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    // GetRestaurant returns the general type, but the overlays of the single choices, checked
    // further down, belong to TMyDiner.
    MD* diner = dynamic_cast<MD*>(editor->GetRestaurant());
    ASSERT_NE(diner, nullptr);
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    int const layout = gSettings->GetMyDinerLayout();

    // A counter of the other layout: the settings of that layout, and all three stations
    // rebuilt at its places though their choices stay.
    std::string const walnut4 = kArea + "counters_walnut/layout_4/item";
    // This counter is listed for layouts 3 and 2, so the layout has to be named. It must also
    // differ from the current one, because choosing a counter of the same layout leaves the
    // stations as they are.
    TMyDinerAsset counter = Item(editor, MD::kCounter, walnut4, 2);
    ASSERT_NE(counter.mLayout, layout);
    // These pointers are kept only to compare addresses. The counter choice replaces the stations,
    // so they must not be followed afterwards.
    TDrinkStation* drink = editor->GetDrinkStation();
    TSnackStation* snack = editor->GetSnackStation();
    TDessertStation* dessert = editor->GetDessertStation();
    // A copy, so it still holds the old place after the settings of the new layout are loaded.
    TVec2 oldDrink = settings->GetLocation(TRestaurantSettings::kDrinkStation, 0);
    std::string drinkChoice = Choice(MD::kDrinkStation);
    Choose(editor, MD::kCounter, counter);
    EXPECT_EQ(gSettings->GetMyDinerLayout(), 2);
    EXPECT_EQ(Choice(MD::kCounter), walnut4);
    TVec2 newDrink = settings->GetLocation(TRestaurantSettings::kDrinkStation, 0);
    EXPECT_NE(newDrink.x, oldDrink.x) << "the layout's settings were not loaded";
    ASSERT_NE(editor->GetDrinkStation(), nullptr);
    EXPECT_NE(editor->GetDrinkStation(), drink);
    EXPECT_NE(editor->GetSnackStation(), snack);
    EXPECT_NE(editor->GetDessertStation(), dessert);
    EXPECT_EQ(editor->GetDrinkStation()->mLocation.x, newDrink.x);
    EXPECT_EQ(editor->GetSnackStation()->mLocation.x,
              settings->GetLocation(TRestaurantSettings::kSnackStation, 0).x);
    // A rebuilt station has to be ready for use at once, so its state is checked as well as its
    // place.
    EXPECT_TRUE(editor->GetDrinkStation()->mState.mEnabled);
    EXPECT_TRUE(editor->GetDrinkStation()->mState.mReady);
    EXPECT_FLOAT_EQ(editor->GetDrinkStation()->mState.mRefreshTime, 1.0f);
    EXPECT_EQ(editor->GetDrinkStation()->mState.mMoodPoints, 1);
    EXPECT_TRUE(editor->GetSnackStation()->mState.mEnabled);
    EXPECT_TRUE(editor->GetDessertStation()->mState.mEnabled);
    EXPECT_EQ(Choice(MD::kDrinkStation), drinkChoice);
    // The same layout again: the stations stay.
    drink = editor->GetDrinkStation();
    Choose(editor, MD::kCounter, counter);
    EXPECT_EQ(editor->GetDrinkStation(), drink);

    // A wall puts the stored scenery up again, over the new wall.
    std::string const hills = kArea + "scenery_outdoors/sunsethills/item";
    Choose(editor, MD::kScenery, Item(editor, MD::kScenery, hills));
    TStaticOverlay* scenery = diner->mChoiceOverlays[MD::kScenery];
    ASSERT_NE(scenery, nullptr);
    std::string const brick = kArea + "wall_arched/archedwall-creambrick/item";
    Choose(editor, MD::kWall, Item(editor, MD::kWall, brick));
    EXPECT_EQ(Choice(MD::kWall), brick);
    EXPECT_TRUE(gSettings->GetMyDinerWallDecor());
    EXPECT_TRUE(Shown(Named("walldecor")));
    ASSERT_NE(diner->mChoiceOverlays[MD::kScenery], nullptr);
    // The scenery choice itself has not changed, so a different overlay object is the proof that
    // the wall choice put it up again.
    EXPECT_NE(diner->mChoiceOverlays[MD::kScenery], scenery);
    // Finding the path at position 0 makes this a prefix test: the overlay's name may go on after
    // the item's path.
    EXPECT_EQ(S(diner->mChoiceOverlays[MD::kScenery]->mName).find(hills), 0u);

    // A seating: four showcase tables of its folder with its seat level.
    std::string const cherry = kArea + "seating_cherry/red";
    TMyDinerAsset seating = Item(editor, MD::kSeating, cherry);
    // The catalogue lists seatings with level 0. Setting 2 on the copy shows that the level
    // travels with the chosen item into the settings.
    seating.mSeatLevel = 2;
    TTable* table = editor->GetTable(0);
    Choose(editor, MD::kSeating, seating);
    EXPECT_EQ(gSettings->GetMyDinerSeatLevel(), 2);
    EXPECT_NE(editor->GetTable(0), table);
    for (int i = 0; i < TRestaurantWindow::kNumTables; ++i) {
        TTable* t = editor->GetTable(i);
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(t->mState.mShowcase, 1) << i;
        ASSERT_TRUE(t->mTableArt) << i;
        // The table's animation file lies somewhere below the seating's folder, so only the start
        // of its name is compared.
        EXPECT_EQ(S(t->mTableArt->GetAnimation().animationFile).find(cherry), 0u)
            << S(t->mTableArt->GetAnimation().animationFile);
    }

    // An entree reaches the oven.
    std::vector<TMyDinerAsset> const& entrees = editor->GetAssets(MD::kEntre);
    // Has to come before back(), which is undefined on an empty list.
    ASSERT_GE(entrees.size(), 2u);
    TMyDinerAsset entree = entrees.back();
    Choose(editor, MD::kEntre, entree);
    ASSERT_NE(editor->GetOven(), nullptr);
    // Asking for the same name again gives the same texture, so comparing the pointers shows which
    // picture the oven uses.
    EXPECT_EQ(editor->GetOven()->GetFoodTexture(0), TTexture::Get(entree.mPath + "/frame1", 0));
    EXPECT_EQ(Choice(MD::kEntre), S(entree.mPath));

    // Random: every category gets one of its own items.
    testing::internal::CaptureStderr();
    Lua("Randomize()");
    mMessages = testing::internal::GetCapturedStderr();
    for (int k = 0; k < MD::kNumMyDinerOptions; ++k) {
        // The count of 1000 simply means the whole list, as Paths stops at its end.
        std::vector<std::string> all = Paths(editor, k, 0, 1000);
        EXPECT_NE(std::find(all.begin(), all.end(), Choice(k)), all.end()) << k << " " << Choice(k);
    }
    // Randomize changes the choices of all categories but must leave the shown one alone, here the
    // entrees from the last Choose.
    EXPECT_EQ(editor->GetCategory(), int(MD::kEntre));
    for (char const* word : {"missing", "does not load"}) {
        EXPECT_EQ(mMessages.find(word), std::string::npos) << mMessages;
    }
}

TEST_F(DinerEditorTest, UndoBringsBackTheRecordedDinerThatTheCatalogueStillLists) {
    gSettings->CreateMyDiner("Mine");
    std::string const gone = kArea + "decor_left_gone/item";
    std::string const walnut1 = kArea + "counters_walnut/layout_1/item";
    TMyDinerEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    // The mirrored walnut counter, and a left decoration the catalogue no longer has.
    Choose(editor, MD::kCounter, Item(editor, MD::kCounter, walnut1, 1));
    // Written straight into the settings, because Choose needs a listed item and this one is in no
    // list.
    gSettings->SetMyDinerChoice(MD::kDecorLeft, gone.c_str(), false);
    // Takes the state that undo returns to. It has to follow the two choices above, or the
    // mirrored counter and the unlisted decoration would not be part of it.
    editor->RecordCurrentSettings();

    std::string const planks = kArea + "floor_wood/honeyplanks/item";
    std::string const runner = kArea + "path_woven/redrunner/item";
    std::string const frames = kArea + "decor_left_frames/pictureframes/item";
    std::string const marble = kArea + "counters_marble/layout_1/item";
    std::string const floor = Choice(MD::kFloor), path = Choice(MD::kPath);
    // If a choice already equalled the new one, undo would have nothing to bring back and the
    // checks after it would pass for no reason.
    ASSERT_NE(floor, planks);
    ASSERT_NE(path, runner);
    Choose(editor, MD::kFloor, Item(editor, MD::kFloor, planks));
    Choose(editor, MD::kPath, Item(editor, MD::kPath, runner));
    Choose(editor, MD::kDecorLeft, Item(editor, MD::kDecorLeft, frames));
    // Layout 0 against the recorded 1, so undo has to restore the layout along with the counter's
    // path.
    Choose(editor, MD::kCounter, Item(editor, MD::kCounter, marble, 0));
    EXPECT_EQ(gSettings->GetMyDinerLayout(), 0);
    editor->SetCurrentChoiceMode(7);

    // Undo applies choices of several categories. The shown category was set to mode 7 just
    // before, and the last check wants it unchanged.
    Click(Named("undo"));
    EXPECT_EQ(Choice(MD::kFloor), floor);
    EXPECT_EQ(Choice(MD::kPath), path);
    EXPECT_EQ(editor->GetRestaurant()->mBackground, TTexture::Get(floor.c_str(), 0));
    // The counter comes back in the layout it had.
    EXPECT_EQ(Choice(MD::kCounter), walnut1);
    EXPECT_EQ(gSettings->GetMyDinerLayout(), 1);
    // Not listed: the later choice stays.
    EXPECT_EQ(Choice(MD::kDecorLeft), frames);
    EXPECT_EQ(editor->GetCategory(), TMyDinerEditor::uiOrder[7]);
}

TEST_F(DinerEditorTest, PicturesAreSavedWhereTheGameReadsThem) {
    // The "user:" and "desktop:" names used below lead to these two folders under the test's root,
    // so the files can be checked on disk.
    std::string const user = mRoot.Join("user"), desktop = mRoot.Join("desktop");
    // No diner yet: no GUID.
    TMyDinerEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    testing::internal::CaptureStderr();
    editor->SaveThumbnail();
    mMessages = testing::internal::GetCapturedStderr();
    // The picture is a quarter of the screen's 800 by 600 in each direction. mDrawScale is shared
    // by everything that draws, so it must be back at 1 once the picture is saved.
    EXPECT_FLOAT_EQ(gSettings->mDrawScale, 1.0f);
    ASSERT_TRUE(std::filesystem::exists(user + "/dinerthumbnail.jpg")) << mMessages;
    EXPECT_TRUE(IsJpeg(user + "/dinerthumbnail.jpg"));
    boost::shared_ptr<TTexture> thumb = TTexture::Get("user:dinerthumbnail.jpg", 0);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->GetWidth(), 200u);
    EXPECT_EQ(thumb->GetHeight(), 150u);
    // A GUID that is no plain name never leaves the user folder.
    for (char const* guid : {"../up", "a/b", "a\\b", "c:x", ".."}) {
        // Separators, a colon or a parent folder in the GUID make it unusable as a file name, so
        // the fixed name is used instead; the plain AB-12 below is kept.
        EXPECT_EQ(S(TMyDinerEditor::ThumbnailName(guid)), "user:dinerthumbnail.jpg") << guid;
    }
    EXPECT_EQ(S(TMyDinerEditor::ThumbnailName("AB-12")), "user:AB-12.jpg");
    Close();

    gSettings->CreateMyDiner("Mine");
    std::string guid = S(gSettings->GetMyDinerGUID());
    ASSERT_FALSE(guid.empty());
    editor = Open();
    ASSERT_NE(editor, nullptr);
    std::string const planks = kArea + "floor_wood/honeyplanks/item";
    Choose(editor, MD::kFloor, Item(editor, MD::kFloor, planks));
    Lua("SaveThumbnail()");
    EXPECT_FLOAT_EQ(gSettings->mDrawScale, 1.0f);
    ASSERT_TRUE(std::filesystem::exists(user + "/" + guid + ".jpg"));
    EXPECT_TRUE(IsJpeg(user + "/" + guid + ".jpg"));
    {
        // A window outside the manager, alive only in this block. As the diner has a saved
        // picture, the window shows that and builds no live restaurant, which is why GetRestaurant
        // is null.
        TMyDinerWindow window;
        window.SetWindowSize(200, 150);
        window.InitAssets();
        ASSERT_TRUE(window.GetThumbnail());
        EXPECT_EQ(window.GetThumbnail()->GetWidth(), 200u);
        EXPECT_EQ(window.GetRestaurant(), nullptr);
    }

    // The full-size picture on the desktop; other names write nothing.
    EXPECT_EQ(LuaText("tostring(SaveToDesktop('desktop:mydiner.jpg'))"), "true");
    EXPECT_FLOAT_EQ(gSettings->mDrawScale, 1.0f);
    ASSERT_TRUE(std::filesystem::exists(desktop + "/mydiner.jpg"));
    EXPECT_TRUE(IsJpeg(desktop + "/mydiner.jpg"));
    boost::shared_ptr<TTexture> picture = TTexture::Get("desktop:mydiner.jpg", 0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 800u);
    EXPECT_EQ(picture->GetHeight(), 600u);
    // Kept to compare with the file after the refused calls, since one of them names prefs.dat
    // itself.
    std::string prefs = Bytes(user + "/prefs.dat");
    testing::internal::CaptureStderr();
    // Each name breaks the accepted form in its own way: another folder, a step up, another
    // extension, nothing before the extension, a subfolder, no folder prefix, and a prefix that is
    // not the desktop's.
    for (char const* name : {"user:prefs.dat", "desktop:../x.jpg", "desktop:x.png", "desktop:.jpg",
                             "desktop:a/b.jpg", "x.jpg", "common:x.jpg"}) {
        EXPECT_EQ(LuaText((std::string("tostring(SaveToDesktop('") + name + "'))").c_str()),
                  "false")
            << name;
    }
    std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(refused.find("desktop:../x.jpg"), std::string::npos) << refused;
    EXPECT_EQ(Bytes(user + "/prefs.dat"), prefs);
    EXPECT_FALSE(std::filesystem::exists(mRoot.Join("x.jpg")));
    EXPECT_FALSE(std::filesystem::exists(desktop + "/x.png"));
    EXPECT_FLOAT_EQ(gSettings->mDrawScale, 1.0f);

    // Submitted: the diner is no longer changed, its picture written again.
    std::filesystem::remove(user + "/" + guid + ".jpg");
    Lua("SubmitContent()");
    EXPECT_FALSE(gSettings->MyDinerChanged());
    // The file was removed just before, so finding it again proves that SubmitContent wrote it.
    EXPECT_TRUE(std::filesystem::exists(user + "/" + guid + ".jpg"));
    Close();

    // The choice is on disk: a profile made again reads it.
    TSettings::DeleteSettings();
    // With the old settings object deleted, the floor read below can come only from what was
    // stored on disk.
    ASSERT_NE(TSettings::CreateSettings(), nullptr);
    EXPECT_EQ(Choice(MD::kFloor), planks);
}

TEST_F(DinerEditorTest, TheFirstVisitAsksForANameAndNewContentIsAnnouncedOnce) {
    gSettings->CreateMyDiner("Mine");
    // A diner item the profile has not seen, among those it has.
    gSettings->UpdateDownloadedFiles(false);
    // Without an extension, as the catalogue lists it; the copy below adds ".png".
    std::string const fresh = kArea + "floor_fresh/tiles/item";
    std::filesystem::create_directories(mCopy.Join("assets/" + kArea + "floor_fresh/tiles"));
    std::filesystem::copy_file(mCopy.Join("assets/" + kArea + "floor_wood/honeyplanks/item.png"),
                               mCopy.Join("assets/" + fresh + ".png"));
    // The order matters: the file is copied, the resource map is emptied and scanned again so that
    // the file is known, and only then does the update compare it with the files seen by the
    // earlier call.
    TFile::mResourceMap.clear();
    TFile::ScanForResources();
    gSettings->UpdateDownloadedFiles(true);

    TMyDinerEditor* editor = Open(true);
    ASSERT_NE(editor, nullptr);
    // Opening alone must not use up the first visit; the setting is cleared with the first tick,
    // when the introduction appears.
    EXPECT_TRUE(gSettings->GetBoolSetting("firstmydiner", true));
    // The first tick: the introduction, then the name; the announcement waits behind them.
    ASSERT_GE(StepUntilTop("scripts/bigok.lua", 3), 1);
    EXPECT_FALSE(gSettings->GetBoolSetting("firstmydiner", true));
    Click(mManager->GetTopModalWindow()->GetChildWindow("ok", -1));
    ASSERT_GE(StepUntilTop("mydinerentertext", 3), 0) << TopName();
    mManager->DoLuaString(mManager->GetTopModalWindow(),
                          "SetWindowText('mydinertextedit', 'Blue Moon')");
    Click(mManager->GetTopModalWindow()->GetChildWindow("mydinertextok", -1));
    ASSERT_GE(StepUntilTop("scripts/ok.lua", 5), 0) << TopName();
    // The typed name has to be stored by the time the announcement is on top, and the label on the
    // screen must follow it.
    EXPECT_EQ(S(gSettings->GetMyDinerName()), "Blue Moon");
    Click(mManager->GetTopModalWindow()->GetChildWindow("ok", -1));
    ASSERT_GE(StepUntilTop(kScreen, 5), 0) << TopName();
    EXPECT_EQ(Label("mydinername"), "Blue Moon");
    for (int i = 0; i < 5; ++i) {
        Step();
        EXPECT_EQ(TopName(), kScreen);
    }
    // The new floor leads its list, badged.
    Lua("SetCurrentChoiceMode(2)");
    ASSERT_NE(Icon(0), nullptr);
    EXPECT_EQ(S(Icon(0)->GetItem().mPath), fresh);
    // The badges go by place in the row. Only one floor is new, so place 0 has one and place 1 has
    // none.
    EXPECT_TRUE(Shown(Named("new0")));
    EXPECT_FALSE(Shown(Named("new1")));

    // Content that arrives while the editor is open joins the row; it was announced already.
    std::string const later = kArea + "floor_fresh/later/item";
    std::filesystem::create_directories(mCopy.Join("assets/" + kArea + "floor_fresh/later"));
    std::filesystem::copy_file(mCopy.Join("assets/" + fresh + ".png"),
                               mCopy.Join("assets/" + later + ".png"));
    TFile::mResourceMap.clear();
    TFile::ScanForResources();
    // The message is handled in the next step. Whether the added floor is sorted as new or by
    // path, between floor_default and floor_more, it falls on the first page, so the test looks
    // for it in the row without fixing its place.
    mManager->PostWindowMessage(new TMessage(1004, "newcontent", nullptr));
    Step();
    std::vector<std::string> row = Row();
    EXPECT_NE(std::find(row.begin(), row.end(), later), row.end());
    for (int i = 0; i < 5; ++i) {
        Step();
        EXPECT_EQ(TopName(), kScreen);
    }
    // Time in the editor counts only in a two-player session.
    EXPECT_EQ(gSettings->mSessionPlayTime[10], 0.0f);
    gSettings->SetMultiplayerLevelTestMode(true);
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    gSettings->SetMultiplayerLevelTestMode(false);
    EXPECT_GT(gSettings->mSessionPlayTime[10], 0.1f);
    EXPECT_GT(gSettings->mTotalPlayTime[10], 0.1f);
    Close();

    // The second visit shows nothing.
    editor = Open(true);
    // Open(true) does not touch the setting, so the silence checked here comes from what the first
    // visit stored.
    ASSERT_NE(editor, nullptr);
    for (int i = 0; i < 5; ++i) {
        Step();
        EXPECT_EQ(TopName(), kScreen);
    }
}

// Usage metrics are written in a preview build, which has only the first restaurant.
class DinerEditorMetricTest : public DinerEditorTest {
protected:
    void BeforeProfile() override {
        TPlatform::SetConfig(TPlatform::kFirstPeek, "1");
        TPrefs prefs(true);
        prefs.SetInt("firstpeekbuild", 1, -1, true);
    }
};

TEST_F(DinerEditorMetricTest, ClosingRecordsTheDinerAndRefreshesTheDinerWindows) {
    gSettings->CreateMyDiner("Mine");
    // The screen below with the diner in miniature, live while the diner has no picture.
    TModalWindow* below = new TModalWindow();
    below->SetName("below");
    mManager->PushModal(below);
    testing::internal::CaptureStderr();
    mManager->DoLuaString(below,
                          "MakeDialog({ MyDinerWindow({ name = 'diner', w = 200, h = 150 }) })");
    // The text is not needed, but the capture must be ended before Open starts its own.
    testing::internal::GetCapturedStderr();
    TMyDinerWindow* window = TWindow::GetCast<TMyDinerWindow>(below->GetChildWindow("diner", -1));
    ASSERT_NE(window, nullptr);
    // The diner has no saved picture yet, so the window builds a live restaurant, and the floor
    // checks below can look at its background.
    ASSERT_NE(window->GetRestaurant(), nullptr);

    // Opened and closed untouched: a diner never set up keeps its defaults.
    TMyDinerEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(gSettings->MyDinerInitialized());
    Picture("mydiner_editor.png");
    Close();
    // Read after Close, because closing is what records the diner. The expected text is every
    // default in category order, each in quotes and joined by a comma and a space.
    std::string metrics = qztest::ReadWholeFile(mRoot.Join("user") + "/metrics.txt");
    std::string expected;
    for (int k = 0; k < MD::kNumMyDinerOptions; ++k) {
        expected += std::string(k ? ", " : "") + "\"" + MD::kMyDinerDefaults[k] + "\"";
    }
    EXPECT_NE(metrics.find("\"MyDinerData\", "), std::string::npos) << metrics;
    EXPECT_NE(metrics.find(expected), std::string::npos) << metrics;

    // A new floor: the miniature below follows when the editor closes.
    editor = Open();
    ASSERT_NE(editor, nullptr);
    std::string const planks = kArea + "floor_wood/honeyplanks/item";
    Choose(editor, MD::kFloor, Item(editor, MD::kFloor, planks));
    // While the editor is open the miniature keeps the old floor. The check after Close would
    // prove little without this one.
    EXPECT_NE(window->GetRestaurant()->mBackground, TTexture::Get(planks.c_str(), 0));
    Close();
    Step();
    // The restaurant is asked for again after the step, since refreshing the window may have
    // replaced it.
    ASSERT_NE(window->GetRestaurant(), nullptr);
    EXPECT_EQ(window->GetRestaurant()->mBackground, TTexture::Get(planks.c_str(), 0));
    // The globals of a closed editor do nothing.
    EXPECT_EQ(LuaText("tostring(SaveToDesktop('desktop:after.jpg'))"), "false");
    // The calls must neither fail nor change anything: a Randomize that still worked could replace
    // the floor checked below.
    Lua("Randomize() SetCurrentChoiceMode(3)");
    EXPECT_EQ(Choice(MD::kFloor), planks);

    // "Done" keeps the diner's picture, which the miniature shows from then on.
    editor = Open();
    ASSERT_NE(editor, nullptr);
    Click(Named("done"));
    ASSERT_GE(StepUntilTop("below", 3), 0) << TopName();
    Step();
    ASSERT_TRUE(window->GetThumbnail());
    // The pixels are copied out, so they can still be compared after the window has taken a newer
    // picture.
    std::vector<uint32_t> first = closettest::Pixels(window->GetThumbnail());

    // A later picture replaces the one shown.
    editor = Open();
    ASSERT_NE(editor, nullptr);
    // Goes back from the planks to the default floor, so the second picture must differ from the
    // first. Equal pixels would mean that the window still shows the old one.
    Choose(editor, MD::kFloor, Item(editor, MD::kFloor, MD::kMyDinerDefaults[MD::kFloor]));
    Click(Named("done"));
    ASSERT_GE(StepUntilTop("below", 3), 0) << TopName();
    Step();
    ASSERT_TRUE(window->GetThumbnail());
    EXPECT_NE(closettest::Pixels(window->GetThumbnail()), first);
}

}  // namespace
