// The main menu's doll beside the wardrobe's button, under Xvfb: where she stands, and that
// she wears what the wardrobe saved once it has closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/closet_fixture.h"
#include "frontend/moving_window.h"
#include "frontend/wardrobe_buttons.h"
#include "people/yoz_window.h"

namespace {

using namespace closettest;

// Checks the doll on the drawn menu twice: first where she stands, then whether her pixels change
// after a visit to the wardrobe. OpenMenu has to come first, since RectOf looks windows up in the
// top modal window and the menu must have slid into place before positions mean anything.
// DollPixels cuts her rectangle out of a frame, once before the visit and once after another top
// was saved. The saved setting is compared as well, so a failure shows whether saving or redrawing
// went wrong.
class MenuDollTest : public ClosetTest {
protected:
    TRect RectOf(char const* name) {
        TRect rect(0, 0, 0, 0);
        if (TWindow* window = mManager->GetTopModalWindow()->GetChildWindow(name, -1)) {
            window->GetWindowRect(&rect);
        } else {
            // The empty rectangle returned here would overlap nothing and let the layout checks
            // pass, so a missing window has to be reported as a failure itself.
            ADD_FAILURE() << "no window " << name;
        }
        return rect;
    }
    // Edges that only touch do not count: a window ending at x = 100 and one starting at x = 100
    // are clear of each other.
    static bool Overlap(TRect const& a, TRect const& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
    void OpenMenu() {
        gSettings->CreateNewUser("Quince");
        gSettings->SetBoolSetting("showmenutip", false);
        mManager->GetScript()->DoLuaString(
            "return function() DoModal('scripts/mainmenu_sp.lua') end", -1, 0);
        ASSERT_EQ(TopName(), "mainmenumodal");
        TMovingWindow* buttons = TWindow::GetCast<TMovingWindow>(
            mManager->GetTopModalWindow()->GetChildWindow("menubuttons", -1));
        ASSERT_NE(buttons, nullptr);
        // Waiting for mMoving alone could stop before the slide has begun, so the play button must
        // also be above the screen's bottom edge at 600. The limit of 600 steps of 16 ms keeps a
        // stuck panel from hanging the test.
        for (int i = 0; i < 600 && (buttons->mMoving || RectOf("play").top >= 600); ++i) {
            mTimer.Advance(16);
            mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
            Send(TEvent::kIdle);
        }
    }
    std::vector<uint32_t> DollPixels(std::vector<TColor32> const& frame, TRect const& rect) {
        std::vector<uint32_t> pixels;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                // The frame is stored row by row, 800 pixels wide. Nothing is clipped, so the
                // rectangle must lie inside the screen; its right and bottom edges are not
                // included.
                pixels.push_back(frame[size_t(y) * 800 + size_t(x)].value);
            }
        }
        return pixels;
    }
};

TEST_F(MenuDollTest, TheDollStandsBesideTheWardrobeButtonAndWearsTheSavedOutfit) {
    OpenMenu();
    TYozWindow* doll = TWindow::GetCast<TYozWindow>(
        mManager->GetTopModalWindow()->GetChildWindow("menudoll", -1));
    ASSERT_NE(doll, nullptr);
    ASSERT_NE(doll->GetYoz(), nullptr);
    TRect box = RectOf("menudoll");
    SCOPED_TRACE(testing::Message() << box.left << "," << box.top << " to " << box.right << ","
                                    << box.bottom);
    // Whole on the screen, clear of the cards and the buttons, level with the wardrobe's.
    EXPECT_GE(box.left, 0);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.right, 800);
    EXPECT_LE(box.bottom, 600);
    EXPECT_GT(box.bottom - box.top, 60);
    for (char const* name : {"welcomebox", "group1", "group2", "group3", "group4", "play",
                             "hiscores", "wardrobe", "quit", "title"}) {
        EXPECT_FALSE(Overlap(box, RectOf(name))) << name;
    }
    TRect wardrobe = RectOf("wardrobe");
    // Level here means that the two share some rows, not that their edges line up.
    EXPECT_TRUE(box.top < wardrobe.bottom && wardrobe.top < box.bottom);
    EXPECT_GE(box.left, wardrobe.right);
    std::vector<uint32_t> before = DollPixels(Frame("menu_doll.png"), box);

    // Into the wardrobe by its button, another top, saved.
    gSettings->SetBoolSetting("firstyozscloset", false);
    Click(mManager->GetTopModalWindow()->GetChildWindow("wardrobe", -1));
    // The steps expect a fixed order: the wardrobe screen at once, then the loader over it within
    // 4 steps, then the screen again once loading is done.
    ASSERT_EQ(StepUntilTop(kScreen, 10), 0) << TopName();
    TYozsCloset* closet = TWindow::GetCast<TYozsCloset>(
        mManager->GetTopModalWindow()->GetChildWindow("yozscloset", -1));
    ASSERT_NE(closet, nullptr);
    ASSERT_GE(StepUntilTop(kLoader, 4), 0);
    ASSERT_GE(StepUntilTop(kScreen, 200), 0);
    // Gives the closet a few steps to reach rack 2, the same number the saved clothing is read
    // back with below.
    for (int i = 0; i < 4 && closet->GetRackType() != 2; ++i) {
        Step();
    }
    TRackButton* other = closet->RackButton(5);
    ASSERT_NE(other, nullptr);
    // The path is read before the click and the save, while the closet and its button still exist.
    std::string top = Text(other->GetPath());
    Click(other);
    Click(mManager->GetTopModalWindow()->GetChildWindow("save", -1));
    ASSERT_EQ(StepUntilTop("mainmenumodal", 10), 0) << TopName();
    Step();
    std::vector<uint32_t> after = DollPixels(Frame("menu_doll_saved.png"), RectOf("menudoll"));
    str item, colour;
    gSettings->GetClothing(2, &item, &colour, "", "");
    EXPECT_EQ(Text(item), top);
    // The setting alone would not prove this: the top could be saved while the menu still drew the
    // old doll.
    EXPECT_NE(before, after) << "the menu's doll still wears the old top";
}

}  // namespace
