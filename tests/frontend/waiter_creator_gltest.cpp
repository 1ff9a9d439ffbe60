// The waiter creator through "scripts/waitercreator.lua" on the committed paper-doll folder,
// under Xvfb with the platform timer moved by hand.
#include <gtest/gtest.h>

#include <string>

#include "frontend/closet_fixture.h"
#include "frontend/waiter_creator.h"

namespace {

using namespace closettest;

// Opening the creator's screen puts the settings into the creator's game mode; timer steps then
// let a hidden wardrobe finish its scan, after which a shuffled outfit is saved, the screen closes
// and the earlier mode returns. One test runs to that end and compares the saved clothing with a
// freshly loaded wardrobe; the other closes the screen after one step and expects nothing saved.
// Both read the mode before opening, since the settings hold the creator's mode from then on.
char const kCreatorScript[] = "scripts/waitercreator.lua";

class WaiterCreatorTest : public ClosetTest {
protected:
    // Uses EXPECT throughout, because ASSERT cannot be used in a function that returns a value. A
    // null result is left to the caller's own ASSERT_NE.
    TWaiterCreator* OpenCreator() {
        mManager->GetScript()->DoLuaString(
            "return function() DoModal('scripts/waitercreator.lua') end", -1, 0);
        EXPECT_EQ(TopName(), kCreatorScript);
        TWindow* top = mManager->GetTopModalWindow();
        TWaiterCreator* creator =
            top ? TWindow::GetCast<TWaiterCreator>(top->GetChildWindow("waitercreator", -1))
                : nullptr;
        EXPECT_NE(creator, nullptr);
        return creator;
    }
    std::string Slot(int slot) {
        str item, colour;
        gSettings->GetClothing(slot, &item, &colour, "<none>", "<none>");
        return Text(item) + " " + Text(colour);
    }
};

TEST_F(WaiterCreatorTest, TheCreatorSavesAShuffledOutfitAndRestoresTheGameMode) {
    int mode = gSettings->GetCurrentGameModeInt();
    ASSERT_NE(mode, TWaiterCreator::kCreatorGameMode);
    ASSERT_FALSE(gSettings->HasCustomizedMPAvatar());
    TWaiterCreator* creator = OpenCreator();
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(gSettings->GetCurrentGameModeInt(), TWaiterCreator::kCreatorGameMode);
    // The scan's items, kept to check the outfit against once the creator is gone.
    TYozsCloset* hidden = creator->GetCloset();
    ASSERT_NE(hidden, nullptr);
    // The wardrobe hangs on no window, so a search through the screen's children does not reach
    // it; GetCloset is the way in.
    EXPECT_EQ(hidden->GetParent(), nullptr);
    int steps = StepUntilClosed(200);
    ASSERT_GE(steps, 1);
    EXPECT_EQ(gSettings->GetCurrentGameModeInt(), mode);
    EXPECT_TRUE(gSettings->HasCustomizedMPAvatar());
    EXPECT_EQ(Text(gSettings->GetModelName()), "yoz");

    // Open the wardrobe's scan again to see what could be picked.
    Step();
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    int changed = 0;
    for (int slot = 0; slot < 7; ++slot) {
        str item, colour;
        gSettings->GetClothing(slot, &item, &colour, "", "");
        std::string saved = Text(item) + " " + Text(colour);
        std::string defaults =
            Text(TPaperDoll::GetDefaultClothing(TPaperDoll::EClothingItems(slot), "yoz", false)) +
            " " +
            Text(TPaperDoll::GetDefaultColor(TPaperDoll::EClothingItems(slot), "yoz", false));
        if (slot == 4 || slot == 5) {
            // Face and hair are kept: the heroine's own.
            EXPECT_EQ(saved, defaults) << slot;
            continue;
        }
        ASSERT_NE(Text(item), "") << slot;
        // A random pick may land on a slot's default, so the slots are counted and only the total
        // has to be above zero.
        changed += saved != defaults ? 1 : 0;
        // Taken off is no item of the scan, so such a slot skips the search below. Only slots 3
        // and 6 may be in that state.
        if (item == "<off>") {
            EXPECT_TRUE(slot == 3 || slot == 6) << slot;
            continue;
        }
        bool offered = false;
        for (TAssetInfo const& info : closet->Outfit(slot).mItems) {
            for (str const& c : info.mColours) {
                offered = offered || (info.mPath == item && c == colour);
            }
        }
        EXPECT_TRUE(offered) << slot << " " << saved;
    }
    EXPECT_GT(changed, 0);
}

TEST_F(WaiterCreatorTest, ACreatorGoneBeforeItsScanEndsSavesNothingAndRestoresTheMode) {
    int mode = gSettings->GetCurrentGameModeInt();
    TWaiterCreator* creator = OpenCreator();
    ASSERT_NE(creator, nullptr);
    Step();
    // The scan must still be running here, or closing the screen would test the finished case
    // instead.
    ASSERT_FALSE(creator->IsDone());
    EXPECT_EQ(gSettings->GetCurrentGameModeInt(), TWaiterCreator::kCreatorGameMode);
    CloseScreen();
    EXPECT_EQ(gSettings->GetCurrentGameModeInt(), mode);
    EXPECT_FALSE(gSettings->HasCustomizedMPAvatar());
    for (int slot = 0; slot < 7; ++slot) {
        EXPECT_EQ(Slot(slot), "<none> <none>") << slot;
    }
    // The hidden wardrobe's functions do nothing now.
    Lua("SaveOutfit() Shuffle(true, false) SetRackType(3)");
    EXPECT_EQ(Slot(2), "<none> <none>");
}

}  // namespace
