// The wardrobe's rack and palette on the committed paper-doll folder, through
// "scripts/yozscloset.lua", under Xvfb with the platform timer moved by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/string_table.h"
#include "frontend/closet_fixture.h"
#include "frontend/text_drop_button.h"
#include "frontend/wardrobe_buttons.h"
#include "graphics/texture.h"
#include "ui/image.h"

namespace {

using namespace closettest;

// The wardrobe is opened, driven by calls, clicks and timer steps, and judged by what it builds:
// rack buttons, palette swatches, doll layers, saved settings and pixels on the screen. Tests that
// need exact counts replace a category's scanned items in Outfit and then call SetRackType or
// ResetCurrentChoices, so that rack and palette are built from the new data. Rack buttons and
// swatches are fetched again by slot after a click or a rebuild. Tinted pictures are compared with
// references loaded separately and tinted once, which shows up any colour left over from an
// earlier choice.
constexpr int kTops = 2;
constexpr int kApron = 3;
constexpr int kFace = 4;
constexpr int kHair = 5;

class RackTest : public ClosetTest {
protected:
    TWindow* Top() { return mManager->GetTopModalWindow(); }
    TWindow* Named(char const* name) { return Top()->GetChildWindow(name, -1); }
    // Null while no palette is open, which the tests take as the sign that the worn item is not on
    // the shown page or has been taken off.
    TImage* Tray(TYozsCloset* closet) {
        return TWindow::GetCast<TImage>(closet->GetChildWindow("palettetray", -1));
    }
    // Counts the filled slots out of nine. Empty slots and places taken by a locked item have no
    // button and are not counted.
    int RackButtons(TYozsCloset* closet) {
        int n = 0;
        for (int slot = 0; slot < 9; ++slot) {
            n += closet->RackButton(slot) ? 1 : 0;
        }
        return n;
    }
    // Walks all nine slots instead of stopping at the first hit, so that a second selected button
    // is reported. Null means that nothing on the shown page is selected.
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
    // Opened, with the category's items replaced by n copies of a demo item of its own (each
    // its own path, the same pictures), the first worn; then the rack shows the category.
    TYozsCloset* OpenWithItems(int category, char const* folderAndItem, int n,
                               std::vector<str> const& colours) {
        TYozsCloset* closet = OpenLoaded();
        if (!closet) {
            return closet;
        }
        std::string base = std::string(kDoll) + folderAndItem;
        TClosetAsset& entry = closet->Outfit(category);
        entry.mItems.clear();
        for (int i = 0; i < n; ++i) {
            TAssetInfo info;
            // Starting at 100 keeps every tag three digits long: item 0 ends in 100.anm and item
            // 16 in 116.anm, the names the paging test compares.
            std::string tag = std::to_string(100 + i);
            info.mPath = (base + tag + ".anm").c_str();
            info.mClosetPath = (base + tag + "_closet.anm").c_str();
            // The icon path carries no extension; IconReference appends ".png" to such a path when
            // it loads the picture.
            info.mIconPath = (base + "_ui").c_str();
            info.mColours = colours;
            info.mColour = colours.empty() ? str() : colours.front();
            info.mIndex = i;
            entry.mItems.push_back(info);
        }
        // The worn item and colour have to come from the new list, or the entry would still name
        // an item of the scan that no button holds. With nothing to wear it takes the same marks
        // that removing the apron leaves, "<off>" and "<notint>".
        entry.mItem = n > 0 ? entry.mItems.front().mPath : str("<off>");
        entry.mColour = colours.empty() ? str("<notint>") : colours.front();
        return closet;
    }
    // The paths of the rack's slots, "-" for an empty slot.
    std::vector<std::string> Slots(TYozsCloset* closet) {
        std::vector<std::string> paths;
        for (int slot = 0; slot < 9; ++slot) {
            TRackButton* button = closet->RackButton(slot);
            std::string path = button ? Text(button->GetPath()) : "-";
            // Keeps the file name alone, so "yoz_apron1/apron108.anm" becomes "apron108.anm". The
            // "-" of an empty slot has no slash and passes unchanged.
            size_t cut = path.rfind('/');
            paths.push_back(cut == std::string::npos ? path : path.substr(cut + 1));
        }
        return paths;
    }
    // Empty places are skipped, not marked, so the size of the result is the number of swatches
    // shown.
    std::vector<std::string> SwatchColours(TYozsCloset* closet) {
        std::vector<std::string> colours;
        for (int place = 0; place < 10; ++place) {
            if (TSwatchButton* swatch = closet->Swatch(place)) {
                colours.push_back(Text(swatch->GetColour()));
            }
        }
        return colours;
    }
    // The corner is in screen pixels, since the overlay test indexes the captured frame with it. A
    // place within a parent is found by subtracting the parent's corner.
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
    Picture("wardrobe_rack_first.png");
    TClosetAsset& tops = closet->Outfit(kTops);
    // More than nine tops are needed for the first page to be full and the right arrow to have a
    // page to lead to.
    ASSERT_GT(tops.mItems.size(), 9u);
    EXPECT_EQ(RackButtons(closet), 9);
    EXPECT_EQ(closet->GetRackCount(), int(tops.mItems.size()));
    // Rows at clothingY1..3, columns centred clothingXSpacing apart from clothingXPos.
    TPoint origin = Corner(closet);
    for (int slot = 0; slot < 9; ++slot) {
        TRackButton* button = closet->RackButton(slot);
        ASSERT_NE(button, nullptr) << slot;
        TPoint at = Corner(button);
        // Slot 4 is the middle column of the middle row: x is 90 + 408 - 32 = 466 and y is 5 + 80
        // = 85 from the wardrobe's corner. The 32 takes a column's centre to the button's left
        // edge.
        EXPECT_EQ(at.x - origin.x, (slot % 3) * 90 + 408 - 32) << slot;
        EXPECT_EQ(at.y - origin.y, 5 + (slot / 3) * 80) << slot;
        EXPECT_EQ(Text(button->GetPath()), Text(tops.mItems[size_t(slot)].mPath)) << slot;
    }
    // On the first of several pages only the right arrow shows. The remove button belongs to racks
    // whose item may come off, such as the apron's, and stays hidden for tops.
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
    // The tray keeps a fixed offset from the worn item's button, 68 to the left and 66 down, so
    // its place depends on the slot.
    EXPECT_EQ(trayAt.x, Corner(worn).x - 68);
    EXPECT_EQ(trayAt.y, Corner(worn).y + 66);
    TAssetInfo* info = closet->WornItem();
    ASSERT_NE(info, nullptr);
    int colours = 0;
    for (str const& colour : info->mColours) {
        // "<notint>" stands for no colour and gets no swatch, so it is left out of the expected
        // count.
        colours += colour == "<notint>" ? 0 : 1;
    }
    EXPECT_EQ(closet->GetPaletteCount(), colours);
    int on = 0;
    for (int place = 0; place < 10; ++place) {
        TSwatchButton* swatch = closet->Swatch(place);
        // Four colours fill places 0 to 3 and leave the others null; twelve fill all ten places of
        // the first page.
        EXPECT_EQ(swatch != nullptr, place < std::min(colours, 10)) << place;
        if (swatch) {
            on += swatch->IsOn() ? 1 : 0;
            EXPECT_EQ(swatch->IsOn(), swatch->GetColour() == tops.mColour) << place;
            EXPECT_EQ(swatch->IsSelected(), swatch->IsOn()) << place;
        }
    }
    // One lit swatch, not merely at most one, shows that the worn colour is on the palette's open
    // page.
    EXPECT_EQ(on, 1);
}

// The order matters: tests take the first n names and expect the swatches in the same order, so a
// palette page is a slice of this list. The twenty names make two full pages of ten.
std::vector<str> const kColours = {"lightgreen", "lightbrown", "skin_01", "skin_02", "black",
                                   "plum", "mustard", "auburn", "blonde", "terracotta", "teal",
                                   "cream", "charcoal", "skin_03", "skin_04", "skin_05",
                                   "skin_06", "coral", "sky", "rose"};

// n may be at most 20, the length of kColours; a larger one would read past its end.
std::vector<str> FirstColours(size_t n) {
    return std::vector<str>(kColours.begin(), kColours.begin() + long(n));
}

TEST_F(RackTest, PagesWrapAroundAndPagingNeverLosesTheWornItem) {
    // Without the own waiter the apron rack starts at slot 1: eight items a page.
    TYozsCloset* closet = OpenWithItems(kApron, "yoz_apron1/apron", 17, FirstColours(3));
    ASSERT_NE(closet, nullptr);
    // The ninth apron worn: the rack opens on the page that holds it.
    closet->Outfit(kApron).mItem = closet->Outfit(kApron).mItems[8].mPath;
    closet->SetRackType(kApron);
    // With eight items a page the seventeen aprons have pages starting at 0, 8 and 16, and index 8
    // is the first of the second page.
    EXPECT_EQ(closet->GetRackFirst(), 8);
    // Slot 0 stays empty on this rack and slots 1 to 8 hold items 8 to 15. The tags start at 100,
    // so item 8 is apron108.
    EXPECT_EQ(Slots(closet), (std::vector<std::string>{"-", "apron108.anm", "apron109.anm",
                                                       "apron110.anm", "apron111.anm",
                                                       "apron112.anm", "apron113.anm",
                                                       "apron114.anm", "apron115.anm"}));
    EXPECT_TRUE(Shown(Named("removeitem")));
    EXPECT_TRUE(Shown(Named("iconleft")));
    EXPECT_NE(Tray(closet), nullptr);
    // Another category and back: the rack starts from the worn item again.
    closet->SetRackType(kTops);
    EXPECT_FALSE(Shown(Named("removeitem")));
    // Item 0 lies on the page that starts at 0. The rack was left at 8, so a remembered position
    // would show in the checks below.
    closet->Outfit(kApron).mItem = closet->Outfit(kApron).mItems[0].mPath;
    closet->SetRackType(kApron);
    EXPECT_EQ(closet->GetRackFirst(), 0);
    EXPECT_FALSE(Shown(Named("iconleft")));
    EXPECT_TRUE(Shown(Named("iconright")));
    // Before the first page comes the last: the seventeenth alone.
    closet->AdvanceRack(-1);
    // A step back from 0 lands on 16, the last page start below 17, which leaves one filled slot
    // and no page to the right.
    EXPECT_EQ(closet->GetRackFirst(), 16);
    EXPECT_EQ(Slots(closet), (std::vector<std::string>{"-", "apron116.anm", "-", "-", "-", "-",
                                                       "-", "-", "-"}));
    EXPECT_FALSE(Shown(Named("iconright")));
    // The worn apron is on another page: no palette, nothing selected.
    EXPECT_EQ(Tray(closet), nullptr);
    EXPECT_EQ(Selected(closet), nullptr);
    // A step forward from 16 would reach 24, past the seventeen items, and wraps to 0. The worn
    // apron is on that page, so its palette and selection return without a new click.
    closet->AdvanceRack(1);
    EXPECT_EQ(closet->GetRackFirst(), 0);
    EXPECT_NE(Tray(closet), nullptr);
    EXPECT_NE(Selected(closet), nullptr);
}

TEST_F(RackTest, PalettePagesHoldTenSwatchesInTwoRowsOfFive) {
    struct Case {
        size_t colours;
        int direction;
        int first;
    } const cases[] = {
        {20, 1, 10},
        {20, -1, 10},
        {7, 1, 0},
        {7, -1, 0},
        {10, 1, 0},
        {11, -1, 10},
    };
    // Twenty colours make pages at 0 and 10, so either direction leads to 10. Seven, or exactly
    // ten, fit on one page and the start stays at 0. Eleven put a single swatch on the page at 10.
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, direction " << c.direction);
        TYozsCloset* closet = OpenWithItems(kTops, "yoz_top2/top", 3, FirstColours(c.colours));
        ASSERT_NE(closet, nullptr);
        // The helper changed the outfit after the wardrobe had built its rack, so rack and palette
        // have to be built again before they are counted.
        closet->ResetCurrentChoices();
        ASSERT_EQ(closet->GetPaletteCount(), int(c.colours));
        EXPECT_EQ(SwatchColours(closet).size(), std::min<size_t>(c.colours, 10));
        closet->AdvancePalette(c.direction);
        EXPECT_EQ(closet->GetPaletteFirst(), c.first);
        std::vector<std::string> expected;
        // Bounded by the page as well as by the list: for 11 colours from 10 it yields only the
        // eleventh name.
        for (size_t i = size_t(c.first); i < c.colours && i < size_t(c.first) + 10; ++i) {
            expected.push_back(Text(kColours[i]));
        }
        EXPECT_EQ(SwatchColours(closet), expected);
        // Each page fills its first row first.
        TPoint tray = Corner(Tray(closet));
        for (int place = 0; place < int(expected.size()); ++place) {
            TPoint at = Corner(closet->Swatch(place));
            // Place 7 is the third of the second row: y is 48 and x is 2 * 34 + 32 - 16 = 84 from
            // the tray's corner.
            EXPECT_EQ(at.y - tray.y, place < 5 ? 12 : 48) << place;
            EXPECT_EQ(at.x - tray.x, (place % 5) * 34 + 32 - 16) << place;
        }
        // The page stays for the next item picked.
        TRackButton* other = closet->RackButton(1);
        ASSERT_NE(other, nullptr);
        // All copies share one colour list, so the page left open for item 0 exists for item 1
        // too.
        Click(other);
        EXPECT_EQ(closet->GetPaletteFirst(), c.first);
        // The next case opens a wardrobe of its own, so this one is closed and a step passes
        // first.
        CloseScreen();
        Step();
    }
}

// The rack picture loaded apart from every other holder of it, tinted once.
std::vector<uint32_t> IconReference(str const& iconPath, char const* tag, str colour) {
    // The tag after "?" gives the picture a name of its own, so the tint below does not land on
    // the texture a rack button holds. Only a copy of the pixels leaves this function.
    boost::shared_ptr<TTexture> icon = TTexture::Get(iconPath + ".png?" + tag, 0);
    EXPECT_NE(icon, nullptr) << iconPath.c_str();
    TPaperDoll::TintClothing(icon, colour);
    return Pixels(icon);
}

TEST_F(RackTest, ARackClickWearsThePicturesColourAndASwatchReColoursDollAndPicture) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    TRackButton* pick = closet->RackButton(4);
    ASSERT_NE(pick, nullptr);
    // The click has to change something: were slot 4 the worn top already, the checks after it
    // would hold without it.
    ASSERT_NE(Text(pick->GetPath()), Text(closet->Outfit(kTops).mItem));
    // Paths and colour are copied before the click, because the button in the slot and its colour
    // may be others afterwards.
    std::string closetPath = Text(pick->GetClosetPath());
    str path = pick->GetPath();
    str shown = pick->GetColour();
    Click(pick);
    // Worn in the colour its picture shows, on a sheet tinted once.
    EXPECT_EQ(Text(closet->Outfit(kTops).mItem), Text(path));
    EXPECT_EQ(Text(closet->Outfit(kTops).mColour), Text(shown));
    // The doll wears the item's closet sheet, while the outfit stores the item's own path; the two
    // are different files.
    EXPECT_EQ(LayerFile(closet, kTops), closetPath);
    EXPECT_EQ(LayerSurface(closet->GetLayer(kTops)),
              ReferenceSurface(closetPath, "rackref1", shown));
    EXPECT_EQ(Selected(closet), closet->RackButton(4));
    // Its palette opens under it.
    ASSERT_NE(Tray(closet), nullptr);
    EXPECT_EQ(Corner(Tray(closet)).y, Corner(closet->RackButton(4)).y + 66);
    // Two swatches in turn: each colour lands on the untinted sheet and picture.
    TAssetInfo* info = closet->WornItem();
    ASSERT_NE(info, nullptr);
    ASSERT_GE(SwatchColours(closet).size(), 3u);
    for (int turn = 1; turn <= 2; ++turn) {
        // The first swatch of another colour than the one worn.
        int place = 0;
        // If the worn colour is at place 0, the first turn stops at place 1 and the second, now
        // wearing that one, goes back to place 0. The null check comes first, so the search ends
        // after the last swatch instead of reading its colour.
        while (closet->Swatch(place) &&
               closet->Swatch(place)->GetColour() == closet->Outfit(kTops).mColour) {
            ++place;
        }
        TSwatchButton* swatch = closet->Swatch(place);
        ASSERT_NE(swatch, nullptr);
        str colour = swatch->GetColour();
        Click(swatch);
        SCOPED_TRACE(Text(colour));
        EXPECT_EQ(Text(closet->Outfit(kTops).mColour), Text(colour));
        EXPECT_EQ(Text(closet->Outfit(kTops).mItem), Text(path));
        // The second turn is the telling one: the sheet equals a reference tinted once only if the
        // first turn's tint is not still in it. Each turn has its own tag, so the references stay
        // apart too.
        EXPECT_EQ(LayerSurface(closet->GetLayer(kTops)),
                  ReferenceSurface(closetPath, turn == 1 ? "rackref2" : "rackref3", colour));
        TRackButton* button = closet->RackButton(4);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(Text(button->GetColour()), Text(colour));
        EXPECT_EQ(Pixels(button->GetIcon()),
                  IconReference(info->mIconPath, turn == 1 ? "iconref1" : "iconref2", colour));
        // The swatch is on and selected, the others not; the palette stays.
        for (int other = 0; other < 10; ++other) {
            if (TSwatchButton* s = closet->Swatch(other)) {
                // Selected and lit go together, and both are checked on every swatch, so the one
                // chosen in the turn before must have gone out.
                EXPECT_EQ(s->IsSelected(), other == place) << other;
                EXPECT_EQ(s->IsOn(), other == place) << other;
            }
        }
    }
    Picture("wardrobe_swatch.png");
    // Saved as worn.
    std::string worn = Text(closet->Outfit(kTops).mColour);
    Click(Named("save"));
    str item, colour;
    gSettings->GetClothing(kTops, &item, &colour, "", "");
    EXPECT_EQ(Text(item), Text(path));
    EXPECT_EQ(Text(colour), worn);
}

TEST_F(RackTest, LockedItemsFollowTheAvailableOnesWithWhereTheyUnlock) {
    TYozsCloset* closet = OpenWithItems(kTops, "yoz_top2/top", 2, FirstColours(2));
    ASSERT_NE(closet, nullptr);
    std::vector<TAssetInfo>& items = closet->Outfit(kTops).mItems;
    struct Lock {
        int id;
        int level;
    } const locks[] = {{0, 3}, {2, 0}, {3, 2}};
    // The locked ones first in the list: the rack still shows the available ones first.
    TAssetInfo const available = items.front();
    // The pattern item was copied out of the list first, because each insertion below may move the
    // elements and break a reference to one.
    for (Lock const& l : locks) {
        TAssetInfo info = available;
        info.mColours.clear();
        info.mPath = (Text(info.mPath) + "-locked" + std::to_string(l.id)).c_str();
        TLockedInfo lock;
        lock.mRestaurant = "somewhere";
        lock.mRestaurantId = l.id;
        lock.mLevel = l.level;
        info.mLocks.push_back(lock);
        // After the loop the ids stand as 3, 2, 0 before the two available tops. Id 3 with level 2
        // names level and restaurant, id 2 with level 0 names the restaurant alone, and id 0 reads
        // "Not available yet" although its level is 3.
        items.insert(items.begin(), info);
    }
    closet->ResetCurrentChoices();
    // Locked items count on the rack as well: two available and three locked make five.
    EXPECT_EQ(closet->GetRackCount(), 5);
    EXPECT_NE(closet->RackButton(0), nullptr);
    EXPECT_NE(closet->RackButton(1), nullptr);
    // A locked item gets no rack button; an icon and a label with the same slot number show in its
    // place.
    EXPECT_EQ(closet->RackButton(2), nullptr);
    // In list order: each went in at the front.
    std::string const texts[] = {"Reach level 2 of restaurant 3 to unlock",
                                 "Open restaurant 2 to unlock", "Not available yet"};
    for (int slot = 2; slot < 9; ++slot) {
        std::string icon = "lockedicon" + std::to_string(slot);
        std::string label = "lockediconlabel" + std::to_string(slot);
        // Slots 0 and 1 hold the available tops and 2 to 4 the locked ones, so from slot 5 on both
        // icon and label must be hidden.
        EXPECT_EQ(Shown(Named(icon.c_str())), slot < 5) << slot;
        EXPECT_EQ(Shown(Named(label.c_str())), slot < 5) << slot;
        if (slot < 5) {
            EXPECT_EQ(Text(UIUtilities::GetWindowText(label.c_str())), texts[slot - 2]);
        }
    }
    EXPECT_FALSE(Shown(Named("lockedicon0")));
    Picture("wardrobe_locked.png");
    // Another rack hides them again, with their texts.
    closet->SetRackType(kApron);
    for (char const* name : {"lockedicon2", "lockediconlabel2", "lockediconlabel4"}) {
        EXPECT_FALSE(Shown(Named(name))) << name;
    }
}

TEST_F(RackTest, RemovingTheApronLeavesNoApronNoPaletteAndNoSelection) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    closet->SetRackType(kApron);
    // The apron must be worn, selected and have its palette open first, or the checks after the
    // removal would prove nothing.
    ASSERT_NE(closet->GetLayer(kApron)->GetAnimatedTexture(), nullptr);
    ASSERT_NE(Selected(closet), nullptr);
    ASSERT_NE(Tray(closet), nullptr);
    // Without the own waiter the apron rack starts at slot 1.
    EXPECT_EQ(closet->RackButton(0), nullptr);
    EXPECT_NE(closet->RackButton(1), nullptr);
    Click(Named("removeitem"));
    EXPECT_EQ(Text(closet->Outfit(kApron).mItem), "<off>");
    EXPECT_EQ(Text(closet->Outfit(kApron).mColour), "<notint>");
    // The layer object stays and only loses its picture; GetLayer must still return something to
    // ask here.
    EXPECT_EQ(closet->GetLayer(kApron)->GetAnimatedTexture(), nullptr);
    EXPECT_EQ(Tray(closet), nullptr);
    EXPECT_EQ(Selected(closet), nullptr);
    // Paging there and back shows neither.
    closet->SetRackType(kTops);
    // The rack is chosen again from the worn item, and "<off>" matches no button, so neither a
    // selection nor a palette may come back.
    closet->SetRackType(kApron);
    EXPECT_EQ(Tray(closet), nullptr);
    EXPECT_EQ(Selected(closet), nullptr);
}

TEST_F(RackTest, TheFaceAndHairRacksShowTheOtherOfTheTwoUnderOrOver) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    TClosetAsset& face = closet->Outfit(kFace);
    TClosetAsset& hair = closet->Outfit(kHair);
    // An item path ends in ".anm"; four characters come off and "_ui" goes on to name its rack
    // picture.
    std::string faceIcon = Text(face.mItem).substr(0, Text(face.mItem).size() - 4) + "_ui";
    std::string hairIcon = Text(hair.mItem).substr(0, Text(hair.mItem).size() - 4) + "_ui";
    // Each rack: the button of slot 0, its picture and the overlay, and which is on top.
    struct Case {
        int category;
        std::string overlayIcon;
        str overlayColour;
        // True for the face rack, where the worn hair covers each face. On the hair rack the worn
        // face lies beneath each hair.
        bool overlayOnTop;
    } const cases[] = {{kFace, hairIcon, hair.mColour, true},
                       {kHair, faceIcon, face.mColour, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.category);
        closet->SetRackType(c.category);
        int checked = 0;
        for (int slot = 0; slot < 9; ++slot) {
            TRackButton* button = closet->RackButton(slot);
            if (!button) {
                continue;
            }
            // Each button carries the worn item of the other category in its worn colour, so one
            // reference serves the whole rack.
            ASSERT_NE(button->GetOverlay(), nullptr) << slot;
            EXPECT_EQ(Pixels(button->GetOverlay()),
                      IconReference(c.overlayIcon.c_str(), "overlayref", c.overlayColour));
            ++checked;
        }
        // Without this a rack with no buttons would pass, since the loop above skips empty slots.
        EXPECT_GT(checked, 1);
        // On the screen: where both pictures cover the pixel, the one on top shows (on a
        // button without the highlight).
        TRackButton* button = nullptr;
        for (int slot = 0; slot < 9 && !button; ++slot) {
            TRackButton* candidate = closet->RackButton(slot);
            button = candidate && !candidate->IsSelected() ? candidate : nullptr;
        }
        ASSERT_NE(button, nullptr);
        std::vector<uint32_t> icon = Pixels(button->GetIcon());
        std::vector<uint32_t> overlay = Pixels(button->GetOverlay());
        unsigned width = button->GetIcon()->GetWidth();
        std::vector<TColor32> frame = Frame(c.category == kFace ? "wardrobe_faces.png"
                                                                 : "wardrobe_hair.png");
        TPoint at = Corner(button);
        int compared = 0;
        for (size_t i = 0; i < icon.size() && i < overlay.size(); ++i) {
            // Only a pixel that is opaque in both pictures and differs in colour tells which is in
            // front: a translucent one would blend, and equal ones look the same either way. The
            // top byte is the alpha, the lower 24 bits the colour.
            if ((icon[i] >> 24) != 0xFF || (overlay[i] >> 24) != 0xFF ||
                (icon[i] & 0xFFFFFF) == (overlay[i] & 0xFFFFFF)) {
                continue;
            }
            // The pixels run row by row and are drawn unscaled from the button's corner. With a
            // width of 64, index 130 would be column 2 of row 2.
            int x = at.x + int(i % width);
            int y = at.y + int(i / width);
            uint32_t seen = frame[size_t(y) * 800 + size_t(x)].value & 0xFFFFFF;
            uint32_t expected = (c.overlayOnTop ? overlay[i] : icon[i]) & 0xFFFFFF;
            EXPECT_EQ(seen, expected) << x << "," << y;
            if (++compared >= 20) {
                break;
            }
        }
        // Fewer than 20 telling pixels fail the test, so pictures that scarcely overlap cannot
        // pass unchecked.
        EXPECT_EQ(compared, 20);
    }
}

TEST_F(RackTest, OfTwoOverlappingRackButtonsOnlyTheTopmostLightsUp) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    TAssetInfo const& item = closet->Outfit(kTops).mItems.front();
    TRackButton* buttons[2];
    for (TRackButton*& button : buttons) {
        button = new TRackButton(item.mIconPath, item.mPath, item.mClosetPath, item.mColour, "",
                                 "", false, closet, TVec2(0, 0));
        closet->AdoptChild(button, true);
        // Both buttons have the same picture and the same place, so a point on one is also on the
        // other.
        button->SetWindowPos(300, 300);
    }
    // The later adopted is in front; the pointer over both.
    TRackButton* front = buttons[1];
    TRackButton* back = buttons[0];
    TRect rect;
    front->GetWindowRect(&rect);
    Send(TEvent::kMouseMove, rect.left + 20, rect.top + 20);
    EXPECT_EQ(front->GetMouseState(), TButton::kHover);
    EXPECT_EQ(back->GetMouseState(), TButton::kNormal);
    // A move told to the one behind passes on and leaves it unlit.
    EXPECT_FALSE(back->OnMouseMove(TPoint(20, 20)));
    EXPECT_EQ(back->GetMouseState(), TButton::kNormal);
    EXPECT_TRUE(front->OnMouseMove(TPoint(20, 20)));
    EXPECT_EQ(front->GetMouseState(), TButton::kHover);
}

TEST_F(RackTest, TheNoColoursKeyReachesTheScriptWholeAndFallsBackWhenUnknown) {
    // An item without colours: the tray shows the item's text, or the general one.
    std::string const quoted = "x');gHacked=true;--";
    struct Case {
        std::string iconPath;
        bool known;
    } const cases[] = {{std::string(kDoll) + "yoz_top2/top" + quoted, true},
                       {std::string(kDoll) + "yoz_top2/unknown", false}};
    // The key is "mw_" and the item's icon path. Only the first case's key is put in the table, so
    // the second has to fall back to "mw_nopallette".
    TPlatform::GetInstance()->GetStringTable()->MergeSheet(
        "<Workbook><Worksheet Name=\"t\"><Table><Row><Cell><Data Type=\"String\">mw_" +
        cases[0].iconPath + "</Data></Cell><Cell><Data Type=\"String\">One colour"
        "</Data></Cell></Row></Table></Worksheet></Workbook>");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.iconPath);
        TYozsCloset* closet = OpenWithItems(kTops, "yoz_top2/top", 2, {"<notint>"});
        ASSERT_NE(closet, nullptr);
        // Takes the place of the script's function and notes each key it is given. Comparing the
        // joined list with a single key also shows that it was called just once.
        Lua("gKeys = {} gHacked = false "
            "function MakeNoColorsText(key) table.insert(gKeys, key) end");
        closet->Outfit(kTops).mItems.front().mIconPath = c.iconPath.c_str();
        // The first item is the worn one, so building the choices again opens the tray for the
        // icon path just set.
        closet->ResetCurrentChoices();
        EXPECT_NE(Tray(closet), nullptr);
        // The tray opens even though "<notint>" yields no swatch, as it has the text to show.
        EXPECT_EQ(closet->Swatch(0), nullptr);
        EXPECT_EQ(LuaText("table.concat(gKeys, '|')"),
                  c.known ? "mw_" + c.iconPath : std::string("mw_nopallette"));
        // The first icon path ends in characters that would close a quoted string and set gHacked
        // if the key were pasted into Lua source. Passed as a value they are just part of the key.
        EXPECT_EQ(LuaText("tostring(gHacked)"), "false");
        CloseScreen();
        Step();
    }
}

TEST_F(RackTest, AScriptsOwnButtonOfARackSlotsNameIsLeftAlone) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    TTextDropButton* plain = new TTextDropButton();
    // The name is that of the wardrobe's slot 0 while the class is another, so a lookup by name
    // alone could return this button.
    plain->SetName("rackslot_0");
    closet->AdoptChild(plain, true);
    plain->SetWindowPos(0, 0);
    ASSERT_NE(Tray(closet), nullptr);
    TTextDropButton* plainSwatch = new TTextDropButton();
    plainSwatch->SetName("palette_0");
    Tray(closet)->AdoptChild(plainSwatch, true);
    // Neither is taken for the wardrobe's own.
    EXPECT_NE(closet->RackButton(0), nullptr);
    EXPECT_NE(closet->RackButton(0), static_cast<TWindow*>(plain));
    EXPECT_NE(closet->Swatch(0), static_cast<TWindow*>(plainSwatch));
    closet->SetActiveItem();
    closet->UpdateClothing(kTops, closet->Outfit(kTops).mItems.front().mClosetPath, "teal");
    ASSERT_NE(closet->RackButton(0), nullptr);
    // Slot 0 holds the first item, whose closet path was passed to UpdateClothing; its new colour
    // shows that the plain button of the same name did not get in the way.
    EXPECT_EQ(Text(closet->RackButton(0)->GetColour()), "teal");
    // A new rack leaves the script's button where it is.
    closet->ResetCurrentChoices();
    EXPECT_EQ(plain->GetParent(), closet);
    EXPECT_NE(closet->RackButton(0), nullptr);
}

TEST_F(RackTest, AShuffleDressesWithPairsAPlayerCouldPickAndKeepsFaceAndHair) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    std::string face = Text(closet->Outfit(kFace).mItem) + Text(closet->Outfit(kFace).mColour);
    std::string hair = Text(closet->Outfit(kHair).mItem) + Text(closet->Outfit(kHair).mColour);
    // One counter for each category: how often it came off, and how often its item or colour
    // changed.
    std::vector<int> offs(7, 0);
    std::vector<int> changes(7, 0);
    std::vector<std::string> before(7);
    // One random shuffle may leave a category as it was or keep the apron on, so the counts are
    // gathered over sixty.
    for (int round = 0; round < 60; ++round) {
        for (int i = 0; i < 7; ++i) {
            before[size_t(i)] = Text(closet->Outfit(i).mItem) + Text(closet->Outfit(i).mColour);
        }
        closet->Shuffle(true, false);
        for (int i = 0; i < 7; ++i) {
            TClosetAsset& entry = closet->Outfit(i);
            std::string now = Text(entry.mItem) + Text(entry.mColour);
            // Item and colour are joined, so the same item in a new colour counts as a change.
            changes[size_t(i)] += now != before[size_t(i)] ? 1 : 0;
            if (entry.mItem == "<off>") {
                ++offs[size_t(i)];
                // Taken off shows in three places together: the item, the colour and a layer
                // without a file.
                EXPECT_EQ(Text(entry.mColour), "<notint>");
                EXPECT_EQ(LayerFile(closet, i), "") << i;
                continue;
            }
            // An item of the scan in one of its colours, dressed on the doll.
            bool offered = false;
            for (TAssetInfo const& info : entry.mItems) {
                for (str const& colour : info.mColours) {
                    // Item and colour must match within one entry; an item with a colour that only
                    // another item offers is no pair a player could pick.
                    offered = offered || (info.mPath == entry.mItem && colour == entry.mColour);
                }
            }
            EXPECT_TRUE(offered) << i << " " << now;
            // The layer's file follows from the worn path: "top.anm" is dressed as
            // "top_closet.anm".
            EXPECT_EQ(LayerFile(closet, i), Text(entry.mItem).substr(
                                                 0, Text(entry.mItem).size() - 4) +
                                                 "_closet.anm")
                << i;
        }
    }
    EXPECT_EQ(Text(closet->Outfit(kFace).mItem) + Text(closet->Outfit(kFace).mColour), face);
    EXPECT_EQ(Text(closet->Outfit(kHair).mItem) + Text(closet->Outfit(kHair).mColour), hair);
    // Only the apron and the accessory come off; the shuffled categories change.
    for (int i : {0, 1, 2, 4, 5}) {
        EXPECT_EQ(offs[size_t(i)], 0) << i;
    }
    // The two are summed, so either one alone may stay on through all the rounds.
    EXPECT_GT(offs[3] + offs[6], 0);
    for (int i : {0, 1, 2, 3}) {
        // Thirty of sixty leaves room for rounds that draw the same pair again. The accessory,
        // category 6, is not held to a number.
        EXPECT_GT(changes[size_t(i)], 30) << i;
    }
    // The rack is rebuilt from its first page: the worn top selected when it is there.
    bool onFirstPage = false;
    for (int slot = 0; slot < 9; ++slot) {
        TRackButton* button = closet->RackButton(slot);
        onFirstPage = onFirstPage || (button && button->GetPath() == closet->Outfit(kTops).mItem);
    }
    // The last random top may lie on any page, so selection and palette are compared with whether
    // the first page holds it, not with a fixed answer.
    EXPECT_EQ(Selected(closet) != nullptr, onFirstPage);
    EXPECT_EQ(Tray(closet) != nullptr, onFirstPage);

    // Without applying only the outfit changes: nothing dressed, the rack as it was.
    boost::shared_ptr<TAnimatedSprite> layers[7];
    for (int i = 0; i < 7; ++i) {
        // The pointers are kept, so the comparison below shows the very same layers and not just
        // equal pictures.
        layers[i] = closet->GetLayer(i);
    }
    TRackButton* rack = closet->RackButton(0);
    int changed = 0;
    for (int round = 0; round < 10; ++round) {
        std::string top = Text(closet->Outfit(kTops).mItem) + Text(closet->Outfit(kTops).mColour);
        closet->Shuffle(false, false);
        // The outfit must really move while the doll stands still, or the unchanged layers below
        // would say nothing; more than five changes in ten rounds show that.
        changed += top != Text(closet->Outfit(kTops).mItem) + Text(closet->Outfit(kTops).mColour);
    }
    EXPECT_GT(changed, 5);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(closet->GetLayer(i), layers[i]) << i;
    }
    // The same pointer as before the ten rounds means that the rack was not built again.
    EXPECT_EQ(closet->RackButton(0), rack);
}

}  // namespace
