// The diner editor's icon buttons drawn under Xvfb: the picture fitted into the frame and
// centred, the picture's fallbacks, the lit frame under the pointer, the click that hands the
// item to the editor, the mirrored counters, and a screen of the demo's floors and walls
// (build/artifacts/icon_buttons.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editors/icon_button.h"
#include "editors/my_diner_editor.h"
#include "files/file.h"
#include "frontend/game_widget_fixture.h"
#include "frontend/text_drop_button.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "support/asset_files.h"
#include "support/test_display.h"

namespace {

using qztest::TTestDisplay;

// The opaque test colours use only channel values 0 and 255, so two different ones are 255 apart
// in at least one channel, far beyond the tolerance of Near.
TColor32 const kRed(255, 0, 0, 255);
TColor32 const kGreen(0, 255, 0, 255);
TColor32 const kBlue(0, 0, 255, 255);
TColor32 const kYellow(255, 255, 0, 255);
TColor32 const kWhite(255, 255, 255, 255);
TColor32 const kMagenta(255, 0, 255, 255);
TColor32 const kClear(0, 0, 0, 0);

// Compares channel by channel with a tolerance: a difference of 7 passes, 8 fails. Alpha is
// ignored, so a clear pixel and an opaque black one count as the same.
bool Near(TColor32 a, TColor32 b) {
    return std::abs(a.Red() - b.Red()) < 8 && std::abs(a.Green() - b.Green()) < 8 &&
           std::abs(a.Blue() - b.Blue()) < 8;
}

// The colour as "r,g,b", for the messages of failed expectations.
std::string Text(TColor32 c) {
    return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," +
           std::to_string(c.Blue());
}

// Draws buttons in a modal window on the test display and reads the pixels back. A test first
// writes its pictures, then calls TFile::ScanForResources, then adds its buttons, which look up
// their pictures by name when they are constructed. The fixture owns the display and the editor
// that the buttons report to.
class IconButtonTest : public qztest::GameWidgetTest {
protected:
    void OpenDisplay() override { mDisplay.reset(new TTestDisplay(kWidth, kHeight)); }
    // The cursor is released while the display still exists, then the display goes.
    void CloseDisplay() override {
        TCursor::Release();
        mDisplay.reset();
    }
    // The order matters: the settings must exist before gSettings is used, and the user and the
    // diner are made before the editor whose choices they store.
    void SetUp() override {
        GameWidgetTest::SetUp();
        // A click stores the item as the player's choice of the editor's category (the floor).
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->CreateNewUser("Ann");
        gSettings->CreateMyDiner("Mine");
        mEditor.reset(new TMyDinerEditor());
    }
    // Takes down in the reverse order of SetUp: the editor goes before the settings it writes to,
    // and the base fixture's part comes last.
    void TearDown() override {
        mEditor.reset();
        TSettings::DeleteSettings();
        GameWidgetTest::TearDown();
    }
    static std::string Chosen() {
        return gSettings->GetMyDinerChoice(TMyDiner::kFloor, "<none>").c_str();
    }

    // A picture of one colour, or of two halves (left, right).
    void Png(std::string const& name, int width, int height, TColor32 left, TColor32 right) {
        // Pixels are laid out row by row from the left, the order WritePng is given them in. The
        // halves meet at width / 2: a picture 60 wide has columns 0 to 29 in the left colour and
        // 30 to 59 in the right one.
        std::vector<TColor32> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels.push_back(x < width / 2 ? left : right);
            }
        }
        // An asset's name has no extension and may contain folders, as "pics/wide" does, so the
        // parent folders are made before the file is written.
        std::filesystem::path path = mRoot.Join("res/assets/" + name + ".png");
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(qztest::WritePng(path.string(), width, height, pixels));
    }
    // A frame of the colour: a border four pixels wide, clear inside.
    void FramePng(std::string const& name, TColor32 colour) {
        std::vector<TColor32> pixels;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                // Columns and rows 0 to 3 and 96 to 99 are border. With a button at x = 100, the
                // tests' probe at x = 101 therefore falls on column 1, inside the left border.
                bool border = x < 4 || y < 4 || x >= 96 || y >= 96;
                pixels.push_back(border ? colour : kClear);
            }
        }
        std::filesystem::path path = mRoot.Join("res/assets/" + name + ".png");
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(qztest::WritePng(path.string(), 100, 100, pixels));
    }
    // The test frames: red, lit green, over a blue background.
    void Frames() {
        // The files take the names the button itself asks for, so its own lookup finds these plain
        // colours in place of real art. Call this before scanning for resources.
        FramePng(TIconButton::kFrame, kRed);
        FramePng(TIconButton::kFrameLit, kGreen);
        Png(TIconButton::kBackground, 100, 100, kBlue, kBlue);
    }
    static TMyDinerAsset Item(char const* path, char const* icon, int category = 0,
                              int layout = 0) {
        // The fields not set here keep their defaults; a test that needs mNew sets it on the
        // result.
        TMyDinerAsset item;
        item.mCategory = category;
        item.mPath = path;
        item.mIcon = icon;
        item.mLayout = layout;
        return item;
    }
    // The button is handed to the modal window as its child. A test that wants it gone earlier
    // must orphan it first and then delete it.
    TIconButton* Add(TMyDinerAsset const& item, int x, int y, char const* name = "icon_0") {
        TIconButton* button = new TIconButton(item, mEditor.get());
        button->SetName(name);
        mModal->AdoptChild(button, true);
        button->SetWindowPos(x, y);
        return button;
    }
    // Draws one frame of the normal layer and returns its pixels; with a name given, the picture
    // is saved as well.
    std::vector<TColor32> Frame(char const* save = nullptr) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->Begin2d();
        // Black over the whole screen first, so that nothing from an earlier frame shows and a
        // pixel outside the buttons reads as black.
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        renderer->End2d();
        mManager->DrawLayer(TWindow::kDrawNormal);
        // Read, and saved if asked, before EndDraw finishes the frame.
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
        if (save) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(save, kWidth, kHeight));
        }
        renderer->EndDraw(true);
        return frame;
    }
    // The frame is stored row by row, so (101, 150) is element 150 * kWidth + 101. There is no
    // range check: the point must lie on the screen.
    static TColor32 At(std::vector<TColor32> const& frame, int x, int y) {
        return frame[size_t(y) * kWidth + size_t(x)];
    }
    // The display's own pointer position is set along with the event, so code that asks the
    // display where the pointer is gets the same point as code that reads the event.
    void Mouse(int type, int x, int y) {
        mDisplay->mMouse = TPoint(x, y);
        Send(type, x, y);
    }

    std::unique_ptr<TTestDisplay> mDisplay;
    std::unique_ptr<TMyDinerEditor> mEditor;
};

TEST_F(IconButtonTest, ThePictureIsShrunkToTheFrameNeverEnlargedAndCentred) {
    Frames();
    Png("pics/wide", 200, 50, kYellow, kYellow);
    Png("pics/small", 60, 40, kYellow, kYellow);
    TFile::ScanForResources();
    struct Case {
        char const* icon;
        float scale;
        // The expected corner is relative to the button and the size is after scaling. The wide
        // picture, 200 x 50, needs 100 / 200 = 0.5 and becomes 100 x 25, with (100 - 25) / 2 = 37
        // rows above it after rounding down. The small one would fit at more than 1, stays at 60 x
        // 40, and gets margins of 20 and 30.
        int x, y, width, height;
    } const cases[] = {
        {"pics/wide", 0.5f, 0, 37, 100, 25},
        {"pics/small", 1.0f, 20, 30, 60, 40},
    };
    for (Case const& c : cases) {
        TIconButton* button = Add(Item("floors/none", c.icon), 100, 100);
        EXPECT_FLOAT_EQ(button->GetIconScale(), c.scale) << c.icon;
        EXPECT_EQ(button->GetIconCorner().x, c.x) << c.icon;
        EXPECT_EQ(button->GetIconCorner().y, c.y) << c.icon;
        TRect rect;
        button->GetWindowRect(&rect);
        EXPECT_EQ(rect.right - rect.left, 100) << c.icon;
        EXPECT_EQ(rect.bottom - rect.top, 100) << c.icon;
        std::vector<TColor32> frame = Frame();
        // The same corner on the screen. For the wide picture it is (100, 137), and the probes are
        // (105, 137) and (194, 161): its first and last rows, moved inwards because the frame's
        // four-pixel border covers the picture's left and right ends.
        int const left = 100 + c.x, top = 100 + c.y;
        // The picture's own corners, the background just outside them.
        for (TPoint inside : {TPoint(left + 5, top), TPoint(left + c.width - 6, top + c.height - 1)}) {
            EXPECT_TRUE(Near(At(frame, inside.x, inside.y), kYellow))
                << c.icon << " " << inside.x << "," << inside.y << " "
                << Text(At(frame, inside.x, inside.y));
        }
        // One row above the picture and one row below it: for the wide one y = 136 and y = 162,
        // which would turn yellow if the picture were taller or off centre.
        EXPECT_TRUE(Near(At(frame, left + 10, top - 1), kBlue)) << c.icon;
        EXPECT_TRUE(Near(At(frame, left + 10, top + c.height), kBlue)) << c.icon;
        // The frame over everything, unlit.
        EXPECT_TRUE(Near(At(frame, 101, 150), kRed)) << Text(At(frame, 101, 150));
        // Orphaned before it is deleted, so the modal window is not left with a dead child and the
        // next case draws at the same place without this button.
        mModal->OrphanChild(button);
        delete button;
    }
}

TEST_F(IconButtonTest, WithoutItsIconTheButtonShowsTheItemsOwnPicture) {
    Frames();
    Png("pics/wide", 200, 50, kYellow, kYellow);
    Png("pics/small", 60, 40, kYellow, kYellow);
    TFile::ScanForResources();
    struct Case {
        // The cases in turn: an icon that does not exist, an empty icon name, an animation as the
        // item's picture, and neither icon nor picture.
        char const* path;
        char const* icon;
        char const* shown;
    } const cases[] = {
        {"pics/small", "pics/icons/small", "pics/small"},
        {"pics/small", "", "pics/small"},
        // An animation's name loses its extension.
        {"pics/wide.anm", "pics/icons/wide", "pics/wide"},
        {"pics/none", "pics/icons/none", nullptr},
    };
    for (Case const& c : cases) {
        // What the constructor prints while it looks for missing pictures is expected here, so it
        // is captured and dropped.
        testing::internal::CaptureStderr();
        TIconButton button(Item(c.path, c.icon), mEditor.get());
        testing::internal::GetCapturedStderr();
        if (c.shown) {
            EXPECT_EQ(button.GetIcon(), TTexture::Get(c.shown, 0)) << c.path;
            // Needed beside the comparison above: if both lookups failed, two null textures would
            // be equal and the test would pass without a picture.
            EXPECT_TRUE(button.GetIcon()) << c.path;
        } else {
            EXPECT_FALSE(button.GetIcon()) << c.path;
            // With no picture to fit, the scale stays at 1.
            EXPECT_FLOAT_EQ(button.GetIconScale(), 1.0f);
        }
    }
    // Nothing to show: the background in its frame, the button where it belongs.
    testing::internal::CaptureStderr();
    TIconButton* bare = Add(Item("pics/none", "pics/none"), 200, 100);
    testing::internal::GetCapturedStderr();
    std::vector<TColor32> frame = Frame();
    EXPECT_TRUE(Near(At(frame, 250, 150), kBlue)) << Text(At(frame, 250, 150));
    EXPECT_TRUE(Near(At(frame, 201, 150), kRed));
    // The button covers x 200 to 299, so x = 305 is past its right edge and keeps the black of the
    // cleared frame.
    EXPECT_TRUE(Near(At(frame, 305, 150), TColor32(0, 0, 0, 255)));
    EXPECT_FALSE(bare->IsNew());
}

TEST_F(IconButtonTest, TheFrameLightsUnderThePointerAndAClickHandsTheItemOver) {
    Frames();
    Png("pics/small", 60, 40, kYellow, kYellow);
    TFile::ScanForResources();
    // The item's category is 3, yet the choice is read back under the floor: the editor's current
    // category decides where a click is stored, not the item's.
    TMyDinerAsset item = Item("pics/small", "pics/small", 3, 0);
    item.mNew = true;
    TIconButton* button = Add(item, 100, 100);
    EXPECT_TRUE(button->IsNew());
    EXPECT_TRUE(Near(At(Frame(), 101, 150), kRed));

    Mouse(TEvent::kMouseMove, 150, 150);
    EXPECT_EQ(button->GetMouseState(), TButton::kHover);
    EXPECT_TRUE(Near(At(Frame(), 101, 150), kGreen));
    Mouse(TEvent::kMouseDown, 150, 150);
    EXPECT_EQ(button->GetMouseState(), TButton::kPressed);
    EXPECT_TRUE(Near(At(Frame(), 101, 150), kGreen));
    // Pressing alone stores nothing; the choice is made on the release below.
    EXPECT_EQ(Chosen(), "<none>");
    Mouse(TEvent::kMouseUp, 150, 150);
    EXPECT_EQ(Chosen(), "pics/small");

    // A known value replaces the choice, so a move that wrongly stored the item again would show.
    // The point (400, 400) is well outside the button's 100 to 199.
    gSettings->SetMyDinerChoice(TMyDiner::kFloor, "marker", false);
    Mouse(TEvent::kMouseMove, 400, 400);
    EXPECT_EQ(button->GetMouseState(), TButton::kNormal);
    EXPECT_TRUE(Near(At(Frame(), 101, 150), kRed));
    EXPECT_EQ(Chosen(), "marker");
}

TEST_F(IconButtonTest, CountersOfLayoutsOneAndTwoAreDrawnMirrored) {
    Frames();
    // White on the left, magenta on the right.
    Png("pics/counter", 60, 40, kWhite, kMagenta);
    TFile::ScanForResources();
    struct Case {
        // Mirroring needs both category 7 and layout 1 or 2; the last case has layout 1 in another
        // category and stays as it is.
        int category;
        int layout;
        bool mirrored;
    } const cases[] = {
        {7, 0, false}, {7, 1, true}, {7, 2, true}, {7, 3, false}, {7, 4, false}, {3, 1, false},
    };
    for (Case const& c : cases) {
        TIconButton* button = Add(Item("pics/counter", "pics/counter", c.category, c.layout), 100, 100);
        std::vector<TColor32> frame = Frame();
        // The picture spans x 120..179.
        TColor32 left = At(frame, 125, 150);
        // Both probes lie five pixels in from their end of the picture, 125 from 120 and 174 from
        // 179, so mirroring swaps exactly what they see.
        TColor32 right = At(frame, 174, 150);
        EXPECT_TRUE(Near(left, c.mirrored ? kMagenta : kWhite))
            << c.category << " " << c.layout << " " << Text(left);
        EXPECT_TRUE(Near(right, c.mirrored ? kWhite : kMagenta))
            << c.category << " " << c.layout << " " << Text(right);
        mModal->OrphanChild(button);
        delete button;
    }
}

// The editor finds its icons by name: a plain text drop button of that name is no icon.
TEST_F(IconButtonTest, APlainTextDropButtonIsNotTakenForAnIconButton) {
    Frames();
    TFile::ScanForResources();
    TTextDropButton* plain = Make<TTextDropButton>(
        "TextDropButton({ name = 'icon_0', x = 10, y = 10, w = 50, h = 20 })", "icon_0");
    ASSERT_NE(plain, nullptr);
    // The cast goes by the window's type, not by its name, and gives null for another type as well
    // as for a null window.
    EXPECT_EQ(TWindow::GetCast<TIconButton>(plain), nullptr);
    EXPECT_EQ(TWindow::GetCast<TIconButton>(nullptr), nullptr);
    testing::internal::CaptureStderr();
    TIconButton* icon = Add(Item("pics/none", ""), 100, 100, "icon_1");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(TWindow::GetCast<TIconButton>(mModal->GetChildWindow("icon_1", -1)), icon);
    // The other way round it succeeds: an icon button is also a text drop button, so the cast to
    // that type gives the same object.
    EXPECT_EQ(TWindow::GetCast<TTextDropButton>(icon), icon);
}

// What the editor's row looks like: five of the demo's floors and walls, the middle one under
// the pointer.
TEST_F(IconButtonTest, AScreenOfTheDemosFloorsAndWalls) {
    // The demo's real art is copied into the scratch asset folder under the same relative paths,
    // so the names in the items below resolve after the scan.
    std::filesystem::path source = std::filesystem::path(QZ_SOURCE_DIR) / "assets";
    for (char const* folder : {"mydinerui", "downloads/_default/mydiner/floor_default",
                               "downloads/_default/mydiner/floor_wood",
                               "downloads/_default/mydiner/wall_arched"}) {
        std::filesystem::path to = mRoot.Join(std::string("res/assets/") + folder);
        std::filesystem::create_directories(to);
        std::filesystem::copy(source / folder, to, std::filesystem::copy_options::recursive);
    }
    TFile::ScanForResources();
    // The last item has no icon and an animation as its path, so it takes the fallback to its own
    // picture with the extension removed.
    std::vector<TMyDinerAsset> items = {
        Item("downloads/_default/mydiner/floor_default/cobblestone-gray/item",
             "downloads/_default/mydiner/floor_default/cobblestone-gray/icons/item", 0),
        Item("downloads/_default/mydiner/floor_wood/honeyplanks/item",
             "downloads/_default/mydiner/floor_wood/honeyplanks/icons/item", 0),
        Item("downloads/_default/mydiner/wall_arched/archedwall-creambrick/item",
             "downloads/_default/mydiner/wall_arched/archedwall-creambrick/icons/item", 3),
        Item("downloads/_default/mydiner/wall_arched/archedwall-basicwall_blue/item",
             "downloads/_default/mydiner/wall_arched/archedwall-basicwall_blue/icons/item", 3),
        Item("downloads/_default/mydiner/floor_wood/honeyplanks/item.anm", "", 0),
    };
    std::vector<TIconButton*> buttons;
    // The buttons stand at x = 40, 155, 270, 385 and 500, each 100 wide with a gap of 15, so a
    // change in one cannot spill into its neighbour's rectangle unnoticed.
    for (size_t i = 0; i < items.size(); ++i) {
        buttons.push_back(Add(items[i], 40 + int(i) * 115, 190,
                              ("icon_" + std::to_string(i)).c_str()));
        EXPECT_TRUE(buttons.back()->GetIcon()) << i;
        // Below 1 means the picture is larger than the frame in at least one direction and had to
        // be shrunk.
        EXPECT_LT(buttons.back()->GetIconScale(), 1.0f) << i;
    }
    std::vector<TColor32> before = Frame();
    // 40 + 230 + 50 = 320, the middle of the third button.
    Mouse(TEvent::kMouseMove, 40 + 2 * 115 + 50, 240);
    std::vector<TColor32> lit = Frame("icon_buttons.png");
    // Only the button under the pointer changes, at its frame.
    int changedInside = 0;
    int changedOutside = 0;
    for (int y = 0; y < int(kHeight); ++y) {
        for (int x = 0; x < int(kWidth); ++x) {
            if (!Near(At(before, x, y), At(lit, x, y))) {
                // The third button's rectangle: x 270 to 369, y 190 to 289.
                bool inside = x >= 270 && x < 370 && y >= 190 && y < 290;
                (inside ? changedInside : changedOutside) += 1;
            }
        }
    }
    // A lit border must change many pixels; a handful of stray differences is not enough to pass.
    EXPECT_GT(changedInside, 100);
    EXPECT_EQ(changedOutside, 0);
    Mouse(TEvent::kMouseDown, 320, 240);
    Mouse(TEvent::kMouseUp, 320, 240);
    // The third item is a wall, stored under the floor because the editor was never switched to
    // another category.
    EXPECT_EQ(Chosen(), std::string(items[2].mPath.c_str()));
}

}  // namespace
