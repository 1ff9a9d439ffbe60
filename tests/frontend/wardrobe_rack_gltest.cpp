// The wardrobe's rack and palette on the committed paper-doll folder, through
// "scripts/yozscloset.lua", under Xvfb with the platform timer moved by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/closet_fixture.h"
#include "frontend/text_drop_button.h"
#include "frontend/wardrobe_buttons.h"
#include "graphics/texture.h"
#include "ui/image.h"

namespace {

using namespace closettest;

constexpr int kTops = 2;
constexpr int kApron = 3;
constexpr int kFace = 4;
constexpr int kHair = 5;

class RackTest : public ClosetTest {
protected:
    TWindow* Top() { return mManager->GetTopModalWindow(); }
    TWindow* Named(char const* name) { return Top()->GetChildWindow(name, -1); }
    TImage* Tray(TYozsCloset* closet) {
        return TWindow::GetCast<TImage>(closet->GetChildWindow("palettetray", -1));
    }
    int RackButtons(TYozsCloset* closet) {
        int n = 0;
        for (int slot = 0; slot < 9; ++slot) {
            n += closet->RackButton(slot) ? 1 : 0;
        }
        return n;
    }
    TRackButton* Selected(TYozsCloset* closet) {
        TRackButton* selected = nullptr;
        for (int slot = 0; slot < 9; ++slot) {
            TRackButton* button = closet->RackButton(slot);
            if (button && button->IsSelected()) {
                EXPECT_EQ(selected, nullptr) << "two rack buttons are selected";
                selected = button;
            }
        }
        return selected;
    }
    TPoint Corner(TWindow* window) {
        TRect rect;
        window->GetWindowRect(&rect);
        return TPoint(rect.left, rect.top);
    }
};

TEST_F(RackTest, TheTopsRackShowsNineItemsInRowsAndThePaletteOfTheWornTop) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    ASSERT_EQ(closet->GetRackType(), kTops);
    Step();
    Picture("wardrobe_rack.png");
    TClosetAsset& tops = closet->Outfit(kTops);
    ASSERT_GT(tops.mItems.size(), 9u);
    EXPECT_EQ(RackButtons(closet), 9);
    EXPECT_EQ(closet->GetRackCount(), int(tops.mItems.size()));
    // Rows at clothingY1..3, columns centred clothingXSpacing apart from clothingXPos.
    TPoint origin = Corner(closet);
    for (int slot = 0; slot < 9; ++slot) {
        TRackButton* button = closet->RackButton(slot);
        ASSERT_NE(button, nullptr) << slot;
        TPoint at = Corner(button);
        EXPECT_EQ(at.x - origin.x, (slot % 3) * 90 + 408 - 32) << slot;
        EXPECT_EQ(at.y - origin.y, 5 + (slot / 3) * 80) << slot;
        EXPECT_EQ(Text(button->GetPath()), Text(tops.mItems[size_t(slot)].mPath)) << slot;
    }
    EXPECT_TRUE(Shown(Named("iconright")));
    EXPECT_FALSE(Shown(Named("iconleft")));
    EXPECT_FALSE(Shown(Named("removeitem")));
    // The worn top is selected and its palette opens under it, its colour on.
    TRackButton* worn = Selected(closet);
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(Text(worn->GetPath()), Text(tops.mItem));
    TImage* tray = Tray(closet);
    ASSERT_NE(tray, nullptr);
    TPoint trayAt = Corner(tray);
    EXPECT_EQ(trayAt.x, Corner(worn).x - 68);
    EXPECT_EQ(trayAt.y, Corner(worn).y + 66);
    TAssetInfo* info = closet->WornItem();
    ASSERT_NE(info, nullptr);
    int colours = 0;
    for (str const& colour : info->mColours) {
        colours += colour == "<notint>" ? 0 : 1;
    }
    EXPECT_EQ(closet->GetPaletteCount(), colours);
    int on = 0;
    for (int place = 0; place < 10; ++place) {
        TSwatchButton* swatch = closet->Swatch(place);
        EXPECT_EQ(swatch != nullptr, place < std::min(colours, 10)) << place;
        if (swatch) {
            on += swatch->IsOn() ? 1 : 0;
            EXPECT_EQ(swatch->IsOn(), swatch->GetColour() == tops.mColour) << place;
            EXPECT_EQ(swatch->IsSelected(), swatch->IsOn()) << place;
        }
    }
    EXPECT_EQ(on, 1);
}

}  // namespace
