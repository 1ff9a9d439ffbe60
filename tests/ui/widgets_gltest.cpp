// Widgets on a real window under Xvfb, made from Lua tables and driven by real mouse events:
// images scaled, mirrored and turned; buttons showing the image of their state and shaped by
// their click mask; text in its font, size and colour, redrawn only when it must be, with
// links that run a button's command; and a screenshot of a small dialog.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "widget_fixture.h"

using qztest::TLog;
using qztest::TTestDisplay;

namespace {

TColor32 const kRed(255, 0, 0, 255);
TColor32 const kGreen(0, 255, 0, 255);
TColor32 const kBlue(0, 0, 255, 255);
TColor32 const kYellow(255, 255, 0, 255);
TColor32 const kGrey(40, 40, 40, 255);

bool Near(TColor32 a, TColor32 b, int tolerance = 3) {
    return std::abs(a.Red() - b.Red()) <= tolerance &&
           std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

std::string Describe(TColor32 c) {
    return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," +
           std::to_string(c.Blue());
}

// Where a frame holds pixels that pass a test, and how many.
struct TInk {
    int count = 0;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive
    int Height() const { return count ? bottom - top + 1 : 0; }
};

template <class Test>
TInk Ink(std::vector<TColor32> const& frame, unsigned width, TRect area, Test test) {
    TInk ink;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (test(frame[size_t(y) * width + size_t(x)])) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

bool Greenish(TColor32 p) { return p.Green() > 100 && p.Red() < 80 && p.Blue() < 80; }
bool Reddish(TColor32 p) { return p.Red() > 100 && p.Green() < 80 && p.Blue() < 80; }
bool NotBackground(TColor32 p) { return !Near(p, kGrey, 8); }

}  // namespace

class WidgetDrawTest : public qztest::WidgetTest {
protected:
    static constexpr unsigned kDisplayWidth = 800;
    static constexpr unsigned kDisplayHeight = 600;

    void OpenDisplay() override {
        mDisplay.reset(new TTestDisplay(kDisplayWidth, kDisplayHeight));
        // The text's glyphs are drawn by the platform's rasteriser, as after the first
        // display set-up.
        mData->mVecDraw = new TQzMiniVecDraw();
        mData->mVecDraw->Calibrate();
    }
    void CloseDisplay() override { mDisplay.reset(); }

    void SetUp() override {
        WidgetTest::SetUp();
        mScreen->mAlwaysClear = true;
        mScreen->mClearColor = TColor(40 / 255.0f, 40 / 255.0f, 40 / 255.0f, 1);
    }

    // An RGBA image under res/assets, found by the resource scan.
    void Png(std::string const& name, int width, int height,
             std::vector<TColor32> const& pixels) {
        ASSERT_TRUE(qztest::WritePng(mRoot.Join("res/assets/" + name), width, height, pixels));
        TFile::ScanForResources();
    }
    void SolidPng(std::string const& name, int width, int height, TColor32 color) {
        Png(name, width, height, std::vector<TColor32>(size_t(width) * height, color));
    }
    // Without an alpha channel.
    void RgbPng(std::string const& name, int width, int height, TColor32 color) {
        png_image png = {};
        png.version = PNG_IMAGE_VERSION;
        png.width = png_uint_32(width);
        png.height = png_uint_32(height);
        png.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> bytes;
        for (int i = 0; i < width * height; ++i) {
            bytes.insert(bytes.end(), {color.Red(), color.Green(), color.Blue()});
        }
        ASSERT_TRUE(png_image_write_to_file(&png, mRoot.Join("res/assets/" + name).c_str(), 0,
                                            bytes.data(), 0, nullptr));
        TFile::ScanForResources();
    }
    // 40 x 20: red, green over blue, yellow.
    void QuadrantPng(std::string const& name) {
        std::vector<TColor32> pixels;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 40; ++x) {
                pixels.push_back(y < 10 ? (x < 20 ? kRed : kGreen) : (x < 20 ? kBlue : kYellow));
            }
        }
        Png(name, 40, 20, pixels);
    }

    TImage* Image(std::string const& table) { return Make(mPanel, new TImage(true), table); }
    TText* Text(std::string const& table) { return Make(mPanel, new TText(false), table); }

    // One frame of the stack.
    void Frame() {
        mManager->InvalidateScreen();
        Idle();
    }
    void Idle() {
        mTimer.Advance(20);
        Send(TEvent::kIdle);
    }
    TColor32 Pixel(int x, int y) { return TTestDisplay::Pixel(x, y); }
    std::vector<TColor32> Pixels() {
        return TTestDisplay::ReadFrame(kDisplayWidth, kDisplayHeight);
    }
    // The text window's ink in a fresh frame.
    template <class Test>
    TInk TextInk(TWindow* window, Test test) {
        Frame();
        TRect rect;
        window->GetWindowRect(&rect);
        return Ink(Pixels(), kDisplayWidth, rect, test);
    }

    std::unique_ptr<TTestDisplay> mDisplay;
};

TEST_F(WidgetDrawTest, ImagesTakeTheirSizeFromTheTexture) {
    SolidPng("wide.png", 101, 40, kRed);
    SolidPng("bar.png", 100, 40, kRed);
    RgbPng("flat.png", 8, 8, kBlue);
    struct Case {
        char const* table;
        unsigned width, height;
        bool texture;
    } const cases[] = {
        {"{image = 'wide', scale = 0.5}", 51, 20, true},  // 50.5 rounds up, 20 stays
        {"{image = 'bar', rotate = true}", 40, 100, true},
        {"{image = 'bar', scale = 0.25, rotate = true}", 10, 25, true},
        {"{mask = 'bar', w = 30, h = 10}", 30, 10, false},  // a mask alone loads nothing
        {"{image = 'missing', w = 30, h = 12}", 30, 12, false},
    };
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        TImage* image = Image(c.table);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(image->GetWindowWidth(), c.width) << c.table;
        EXPECT_EQ(image->GetWindowHeight(), c.height) << c.table;
        EXPECT_EQ(image->HasTexture(), c.texture) << c.table;
    }

    TImage* bar = Image("{image = 'bar'}");
    bar->SetRotate(true);
    EXPECT_EQ(bar->GetWindowWidth(), 40u);
    bar->SetTexture(boost::shared_ptr<TTexture>(), 2.0f);
    EXPECT_EQ(bar->GetWindowWidth(), 40u);  // an empty texture keeps the size
    EXPECT_EQ(bar->GetWindowHeight(), 100u);

    // Opaque at exactly 1 over a texture without alpha; "alpha" textures never are.
    TImage* flat = Image("{image = 'flat'}");
    EXPECT_TRUE(flat->GetFlags() & TWindow::kWindowOpaque);
    flat->SetAlpha(0.99f);
    EXPECT_FALSE(flat->GetFlags() & TWindow::kWindowOpaque);
    flat->SetAlpha(1.0f);
    EXPECT_TRUE(flat->GetFlags() & TWindow::kWindowOpaque);
    TImage* clear = Image("{image = 'flat', alpha = true}");
    EXPECT_FALSE(clear->GetFlags() & TWindow::kWindowOpaque);
    EXPECT_TRUE(clear->GetTexture()->HasAlpha());
    clear->SetAlpha(1.0f);
    EXPECT_FALSE(clear->GetFlags() & TWindow::kWindowOpaque);
}

TEST_F(WidgetDrawTest, ImagesDrawScaledMirroredAndTurned) {
    QuadrantPng("quad.png");
    // In the panel at (10, 10): each image's screen corner is given with its table.
    struct Case {
        char const* table;
        int left, top, width, height;
        TColor32 topLeft, topRight, bottomLeft, bottomRight;
    } const cases[] = {
        {"{image = 'quad', x = 10, y = 10}", 20, 20, 40, 20, kRed, kGreen, kBlue, kYellow},
        {"{image = 'quad', x = 60, y = 10, hflip = true}", 70, 20, 40, 20, kGreen, kRed,
         kYellow, kBlue},
        {"{image = 'quad', x = 110, y = 10, vflip = true}", 120, 20, 40, 20, kBlue, kYellow,
         kRed, kGreen},
        {"{image = 'quad', x = 160, y = 10, scale = 0.5}", 170, 20, 20, 10, kRed, kGreen, kBlue,
         kYellow},
        // A clockwise quarter turn into a 20 x 40 window.
        {"{image = 'quad', x = 200, y = 10, rotate = true}", 210, 20, 20, 40, kBlue, kRed,
         kYellow, kGreen},
    };
    for (Case const& c : cases) {
        Image(c.table);
    }
    Frame();
    for (Case const& c : cases) {
        int right = c.left + c.width - 1;
        int bottom = c.top + c.height - 1;
        struct Probe {
            int x, y;
            TColor32 color;
        } const probes[] = {
            {c.left + 1, c.top + 1, c.topLeft},         {right - 1, c.top + 1, c.topRight},
            {c.left + 1, bottom - 1, c.bottomLeft},     {right - 1, bottom - 1, c.bottomRight},
            {c.left - 1, c.top + 1, kGrey},             {right + 1, bottom - 1, kGrey},
            {c.left + 1, bottom + 1, kGrey},
        };
        for (Probe const& p : probes) {
            EXPECT_TRUE(Near(Pixel(p.x, p.y), p.color))
                << c.table << " at " << p.x << "," << p.y << ": " << Describe(Pixel(p.x, p.y));
        }
    }
    // Faded to half over the grey.
    TImage* faded = Image("{image = 'quad', x = 10, y = 100}");
    faded->SetAlpha(0.5f);
    Frame();
    EXPECT_TRUE(Near(Pixel(21, 111), TColor32(147, 20, 20, 255), 4)) << Describe(Pixel(21, 111));
}

TEST_F(WidgetDrawTest, ButtonsShowTheImageOfTheirStateAndTheirMaskShapesThem) {
    SolidPng("n.png", 40, 40, kRed);
    SolidPng("p.png", 40, 40, kGreen);
    SolidPng("h.png", 40, 40, kBlue);
    // Columns of a mask drawn at a fifth of the button's size: black, just dark, just lit,
    // and a lit pixel that is fully transparent.
    std::vector<TColor32> mask;
    for (int y = 0; y < 8; ++y) {
        for (TColor32 c : {TColor32(0, 0, 0, 255), TColor32(19, 19, 19, 255),
                           TColor32(20, 0, 0, 255), TColor32(0, 0, 255, 0)}) {
            mask.push_back(c);
            mask.push_back(c);
        }
    }
    Png("mask.png", 8, 8, mask);
    TButton* plain =
        Button(mPanel, "{name = 'plain', x = 20, y = 20, graphics = {'n', 'p', 'h'}}");
    EXPECT_EQ(plain->GetWindowWidth(), 40u);  // fitted to its images
    EXPECT_EQ(plain->GetWindowHeight(), 40u);

    // The button's screen rectangle is (30, 30) to (70, 70).
    Frame();
    EXPECT_TRUE(Near(Pixel(50, 50), kRed)) << Describe(Pixel(50, 50));
    Move(50, 50);
    Frame();
    EXPECT_TRUE(Near(Pixel(50, 50), kBlue)) << Describe(Pixel(50, 50));
    Down(50, 50);
    Frame();
    EXPECT_TRUE(Near(Pixel(31, 31), kGreen)) << Describe(Pixel(31, 31));
    EXPECT_TRUE(Near(Pixel(29, 31), kGrey));
    Up(50, 50);
    EXPECT_EQ(Messages(), (TLog{"panel message 3 plain"}));
    Move(300, 250);
    Frame();
    EXPECT_TRUE(Near(Pixel(50, 50), kRed));

    TButton* shaped = Button(mPanel,
                             "{name = 'shaped', x = 20, y = 100, mask = 'mask',"
                             " graphics = {'n', 'p', 'h'}}");
    ASSERT_TRUE(shaped->HasClickMask());
    // Screen rectangle (30, 110) to (70, 150); columns of 10 pixels each.
    struct Column {
        int x;
        bool hits;
    } const columns[] = {{35, false}, {45, false}, {55, true}, {65, true}};
    for (Column const& column : columns) {
        Move(column.x, 130);
        Down(column.x, 130);
        EXPECT_EQ(shaped->GetMouseState(), column.hits ? TButton::kPressed : TButton::kNormal)
            << column.x;
        Up(column.x, 130);
        EXPECT_EQ(Messages(), column.hits ? TLog{"panel message 3 shaped"} : TLog{})
            << column.x;
        Move(300, 250);
    }
    // A dark pixel between lit ones leaves the button as the pointer crosses it.
    Move(65, 130);
    EXPECT_EQ(shaped->GetMouseState(), TButton::kHover);
    Move(45, 130);
    EXPECT_EQ(shaped->GetMouseState(), TButton::kNormal);
    EXPECT_FALSE(mManager->IsMouseListener(shaped));
}

TEST_F(WidgetDrawTest, TextDrawsInItsFontSizeAndColour) {
    TText* plain = Text("{x = 10, y = 10, w = 200, h = 40, label = 'HHHH'}");
    TText* twelve = Text("{x = 10, y = 60, w = 200, h = 40, label = 'HHHH',"
                         " font = {'__DEFAULT', 0}}");
    TText* sixteen = Text("{x = 10, y = 110, w = 200, h = 40, label = 'HHHH',"
                          " font = {'__DEFAULT'}}");
    TText* red = Text("{x = 10, y = 160, w = 200, h = 40, label = 'HHHH',"
                      " font = {'', 24, {1, 0, 0}}}");
    // No font table: the built-in font at 16 points in opaque green, inside the window.
    TInk green = TextInk(plain, Greenish);
    EXPECT_GT(green.count, 40);
    TRect rect;
    plain->GetWindowRect(&rect);
    EXPECT_GE(green.left, rect.left);
    EXPECT_LT(green.bottom, rect.bottom);
    EXPECT_EQ(TextInk(plain, NotBackground).count, green.count + TextInk(plain, [](TColor32 p) {
                                                                  return NotBackground(p) &&
                                                                         !Greenish(p);
                                                              }).count);
    TInk small = TextInk(twelve, Greenish);
    TInk same = TextInk(sixteen, Greenish);
    EXPECT_EQ(same.Height(), green.Height());
    EXPECT_LT(small.Height(), green.Height());  // size 0 is 12 points
    EXPECT_GT(small.Height(), 0);
    TInk reddish = TextInk(red, Reddish);
    EXPECT_GT(reddish.Height(), green.Height());  // 24 points, and the given colour
    EXPECT_EQ(TextInk(red, Greenish).count, 0);

    // Alpha fades the next draw.
    plain->SetAlpha(0.2f);
    EXPECT_EQ(TextInk(plain, Greenish).count, 0);
    EXPECT_GT(TextInk(plain, NotBackground).count, 0);
}

TEST_F(WidgetDrawTest, TextRedrawsOnlyWhenANonEmptyTextChanges) {
    TText* text = Text("{x = 10, y = 10, w = 200, h = 40}");
    Frame();
    int frames = mDisplay->mSwaps;
    Idle();
    EXPECT_EQ(mDisplay->mSwaps, frames);  // nothing changed
    text->SetText("first");  // the old text was empty
    Idle();
    EXPECT_EQ(mDisplay->mSwaps, frames);
    EXPECT_EQ(text->GetText(), str("first"));
    text->SetText("first");
    Idle();
    EXPECT_EQ(mDisplay->mSwaps, frames);
    text->SetText("second");
    Idle();
    EXPECT_EQ(mDisplay->mSwaps, frames + 1);
    TRect rect;
    text->GetWindowRect(&rect);
    EXPECT_GT(Ink(Pixels(), kDisplayWidth, rect, Greenish).count, 0);
}

TEST_F(WidgetDrawTest, ScrollingMovesTheFirstLineShown) {
    TText* text = Text("{x = 10, y = 10, w = 200, h = 40, label = 'one<br>two<br>three<br>four"
                       "<br>five<br>six'}");
    ASSERT_GT(text->GetLineCount(), 2);
    int maxScroll = text->GetTextGraphic()->GetMaxScroll(1, 0);
    EXPECT_GT(maxScroll, 0);
    TInk top = TextInk(text, Greenish);
    text->SetScroll(1, 123);
    EXPECT_FLOAT_EQ(text->GetTextGraphic()->mScroll, maxScroll + 0.5f);
    text->SetScroll(0.5f, 0);
    EXPECT_FLOAT_EQ(text->GetTextGraphic()->mScroll, (maxScroll + 0.5f) * 0.5f);
    text->SetScroll(0, 0);
    EXPECT_FLOAT_EQ(text->GetTextGraphic()->mScroll, 0);
    TInk again = TextInk(text, Greenish);
    EXPECT_EQ(again.count, top.count);
}

TEST_F(WidgetDrawTest, LinksRunTheCommandOfTheButtonTheyName) {
    testing::internal::CaptureStderr();
    Button(mDialog, "{name = 'ok', x = 350, y = 250, w = 10, h = 10}");
    Make(mDialog, new TImage(true), "{name = 'pic', image = 'none', x = 370, y = 250, w = 5,"
                                    " h = 5}");
    testing::internal::GetCapturedStderr();
    TText* text = Text("{x = 10, y = 10, w = 280, h = 40, label = '<a id=\"ok\">OKAY</a>"
                       " <a id=\"pic\">PIC</a> <a id=\"gone\">GONE</a>'}");
    TRect rect;
    text->GetWindowRect(&rect);
    // Screen points over each link, found through the layout itself.
    auto find = [&](char const* id) {
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 280; ++x) {
                if (text->GetTextGraphic()->Pick(TPoint(x, y), 0) == str(id)) {
                    return TPoint(rect.left + x + 1, rect.top + y + 1);
                }
            }
        }
        ADD_FAILURE() << "no link " << id;
        return TPoint(0, 0);
    };
    TPoint ok = find("ok"), pic = find("pic"), gone = find("gone");
    Take();

    // Hovering a link makes the text listen to the mouse until the pointer leaves it.
    Move(ok.x, ok.y);
    EXPECT_TRUE(mManager->IsMouseListener(text));
    EXPECT_EQ(text->GetTextGraphic()->GetHoveredLink(), str("ok"));
    Down(ok.x, ok.y);
    EXPECT_EQ(text->GetPressedLink(), str("ok"));
    Up(ok.x, ok.y);
    EXPECT_EQ(Messages(), (TLog{"dialog message 3 ok"}));
    EXPECT_EQ(text->GetPressedLink(), str(""));
    Move(300, 250);
    EXPECT_FALSE(mManager->IsMouseListener(text));
    EXPECT_EQ(text->GetTextGraphic()->GetHoveredLink(), str(""));

    // Pressed on one link, released on another: nothing runs.
    Move(ok.x, ok.y);
    Down(ok.x, ok.y);
    Move(pic.x, pic.y);
    Up(pic.x, pic.y);
    EXPECT_EQ(Messages(), (TLog{}));
    EXPECT_EQ(text->GetPressedLink(), str(""));

    struct Case {
        TPoint at;
        char const* line;
    } const failures[] = {
        {pic, "ERROR: Command window pic not a derived class of TButton"},
        {gone, "ERROR: Command window gone not found"},
    };
    for (Case const& c : failures) {
        Move(c.at.x, c.at.y);
        Down(c.at.x, c.at.y);
        testing::internal::CaptureStderr();
        Up(c.at.x, c.at.y);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.line), std::string::npos);
        EXPECT_EQ(Messages(), (TLog{}));
    }
}

TEST_F(WidgetDrawTest, DialogScreenshot) {
    // The whole display, so that the picture shows nothing left from before.
    mScreen->SetWindowSize(kDisplayWidth, kDisplayHeight);
    SolidPng("n.png", 120, 32, TColor32(60, 90, 160, 255));
    SolidPng("p.png", 120, 32, TColor32(30, 50, 110, 255));
    SolidPng("h.png", 120, 32, TColor32(90, 130, 210, 255));
    SolidPng("off.png", 24, 24, TColor32(120, 120, 120, 255));
    SolidPng("on.png", 24, 24, TColor32(240, 200, 40, 255));
    QuadrantPng("quad.png");
    Make(mPanel, new TImage(true), "{image = 'quad', x = 10, y = 10, scale = 2}");
    Make(mPanel, new TImage(true), "{image = 'quad', x = 100, y = 10, scale = 2, rotate = true}");
    Text("{x = 10, y = 100, w = 280, h = 30, label = 'Table <a id=\"ok\">three</a> is ready',"
         " font = {'__DEFAULT', 20, {1, 1, 1, 1}}}");
    auto label = [](TButton* b) {
        TText* text = new TText(false);
        text->SetName("label");
        b->AdoptChild(text, true);
        text->Create("Serve", 120, 32, 1 | 4, TText::kDefaultFont, 18, TColor(1, 1, 1, 1));
    };
    Button(mPanel, "{name = 'ok', x = 10, y = 150, graphics = {'n', 'p', 'h'}}", label);
    TButton* toggle =
        Button(mPanel, "{name = 'toggle', type = 1, x = 150, y = 150, on = true,"
                       " graphics = {'off', 'on', 'off', 'on'}}");
    Move(40, 170);  // hovering "Serve"
    Frame();
    ASSERT_TRUE(TTestDisplay::SaveFrame("widgets_dialog.png", kDisplayWidth, kDisplayHeight));
    EXPECT_TRUE(Near(Pixel(170, 170), TColor32(240, 200, 40, 255)));  // the toggle is on
    EXPECT_TRUE(Near(Pixel(22, 162), TColor32(90, 130, 210, 255)));   // hover image
    EXPECT_TRUE(toggle->IsOn());
}

TEST_F(WidgetDrawTest, RotationTurnsTheTextAboutAPivotPlacedInTheParent) {
    char const* base = "{w = 200, h = 40, x = 10, label = 'HHHH'";
    auto make = [&](int y, char const* rotation) {
        return Text(std::string(base) + ", y = " + std::to_string(y) + rotation + "}");
    };
    TText* plain = make(10, "");
    // A rotation of 0 leaves the text as it is, whatever the origin says.
    TText* zero = make(60, ", rotation = 0, rotationOriginX = 100, rotationOriginY = 20");
    // Half a turn about the window's middle.
    TText* turned = make(110, ", rotation = 180, rotationOriginX = 100, rotationOriginY = 20");
    // -100 counts from the parent's far edge: the pivot lands at 200 of the panel's 300, the
    // window's right edge, and the turned text leaves the window.
    TText* away = make(160, ", rotation = 180, rotationOriginX = -100, rotationOriginY = 20");
    TInk upright = TextInk(plain, Greenish);
    TInk unturned = TextInk(zero, Greenish);
    EXPECT_EQ(unturned.count, upright.count);
    EXPECT_EQ(unturned.left, upright.left);
    EXPECT_EQ(unturned.top - 50, upright.top);
    TInk half = TextInk(turned, Greenish);
    EXPECT_GT(half.count, upright.count / 2);
    // Mirrored about the middle: what was at the top-left is at the bottom-right.
    EXPECT_GT(half.top - 100, upright.bottom);
    EXPECT_GT(half.right, 150);
    EXPECT_EQ(TextInk(away, Greenish).count, 0);
}
