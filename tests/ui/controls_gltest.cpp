// Sliders and scrolled windows on a real window under Xvfb: made from Lua tables with real
// PNG textures, dragged and clicked with events through the window manager, drawn by the
// window manager's draw pass and read back pixel by pixel; the scene is saved as a picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/qz_mini_vec_draw.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "ui/scrolled_window.h"
#include "ui/slider.h"
#include "ui/text_edit.h"
#include "widget_fixture.h"

using qztest::TLog;
using qztest::TTestDisplay;

namespace {

// Checks sliders and scrolled windows from three sides: the state their getters report, the
// messages that reach the panel or the content, and the pixels on the screen. The fixture writes
// its pictures to disk and scans for them before a test builds controls under mPanel from Lua
// table text. Input then goes in as mouse, key and idle events at screen coordinates, so the
// controls are found and called the way they are in a running program. Pixel checks need Frame()
// first, since At() reads what was last drawn. Flat, clearly different colours let a single pixel
// tell which picture was drawn there.
TColor32 const kRailTop(200, 60, 60, 255);
TColor32 const kRailMiddle(120, 120, 130, 255);
TColor32 const kRailBottom(60, 60, 200, 255);
TColor32 const kKnob(240, 160, 40, 255);
TColor32 const kKnobRoll(250, 230, 80, 255);
// Far from the rail and knob colours, so Near() can't take an empty spot for a drawn one; the rail
// test converts it to TColor32 to compare.
TColor const kBackground(0.12f, 0.14f, 0.2f, 1);

// The factors are widened to size_t before they are multiplied, so the product isn't computed in
// int.
std::vector<TColor32> Fill(int width, int height, TColor32 color) {
    return std::vector<TColor32>(size_t(width) * size_t(height), color);
}

// Dark at the top row, light at the bottom: shows which way a texture runs.
std::vector<TColor32> Gradient(int width, int height) {
    std::vector<TColor32> pixels;
    for (int y = 0; y < height; ++y) {
        // The height must be at least 2, because the divisor is height - 1. With height 30, row 0
        // gets 40 and row 29 gets 40 + 200 * 29 / 29 = 240.
        unsigned char v = (unsigned char)(40 + 200 * y / (height - 1));
        for (int x = 0; x < width; ++x) {
            pixels.push_back(TColor32(v, v, 40, 255));
        }
    }
    return pixels;
}

// A light triangle pointing up on a dark square.
std::vector<TColor32> Arrow(int size, TColor32 ink) {
    std::vector<TColor32> pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The half width grows by one every two rows. For size 16 the ink covers rows 3 to 12:
            // row 3 has half 2 and fills columns 6 to 9, row 12 has half 6 and fills columns 2 to
            // 13. The scene test relies on this widening to tell which way an arrow points.
            int half = (y + 1) / 2;
            bool on = y >= 3 && y < size - 3 && x >= size / 2 - half && x < size / 2 + half;
            pixels.push_back(on ? ink : TColor32(50, 55, 70, 255));
        }
    }
    return pixels;
}

// Allows a difference of 2 in each colour channel for rounding on the way through the renderer;
// alpha isn't compared.
bool Near(TColor32 a, TColor32 b) {
    return std::abs(a.Red() - b.Red()) <= 2 && std::abs(a.Green() - b.Green()) <= 2 &&
           std::abs(a.Blue() - b.Blue()) <= 2;
}

std::string Text(TColor32 c) {
    return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," +
           std::to_string(c.Blue());
}

}  // namespace

// Fixture that adds a real display and the test pictures to WidgetTest. The two display hooks own
// the display through mDisplay, and SetUp runs the base set-up first because it goes on to use
// mData, mScreen, mDialog and mPanel.
class ControlsTest : public qztest::WidgetTest {
protected:
    void OpenDisplay() override { mDisplay.reset(new TTestDisplay(kFrameWidth, kFrameHeight)); }
    void CloseDisplay() override { mDisplay.reset(); }

    void SetUp() override {
        WidgetTest::SetUp();
        mData->mVecDraw = new TQzMiniVecDraw();
        mData->mVecDraw->Calibrate();
        mScreen->mClearColor = kBackground;
        mScreen->mAlwaysClear = true;
        mDialog->SetWindowSize(kWidth, kHeight);
        // The drag test asserts that a slider at 20, 20 in the panel starts at 30, 30 on the
        // screen; the fixed pixel positions in the rail test depend on that offset of 10.
        mPanel->SetWindowSize(kWidth - 20, kHeight - 20);
        // Rail pictures are 8 wide and the knob is 12 wide, so a vertical slider with both is as
        // thick as the knob, and the rail leaves a visible margin on either side. The two ends are
        // 6 high, the middle 4.
        Art("rail_top.png", 8, 6, Fill(8, 6, kRailTop));
        Art("rail_mid.png", 8, 4, Fill(8, 4, kRailMiddle));
        Art("rail_bot.png", 8, 6, Fill(8, 6, kRailBottom));
        Art("rail_long.png", 8, 30, Gradient(8, 30));
        Art("knob.png", 12, 16, Fill(12, 16, kKnob));
        Art("knob_roll.png", 12, 16, Fill(12, 16, kKnobRoll));
        Art("knob10.png", 10, 10, Fill(10, 10, kKnob));
        Art("arrow.png", 16, 16, Arrow(16, TColor32(220, 220, 230, 255)));
        Art("arrow_press.png", 16, 16, Arrow(16, TColor32(255, 200, 80, 255)));
        Art("arrow_hover.png", 16, 16, Arrow(16, TColor32(255, 255, 255, 255)));
        // Comes after the last picture is written, so that the scan can find them all.
        TFile::ScanForResources();
        // Drops what set-up has logged, so a test that compares messages exactly starts with an
        // empty log.
        Take();
    }

    // ASSERT_TRUE returns from this helper only: a failed write marks the test as failed, but
    // SetUp carries on with the next picture.
    void Art(std::string const& name, int width, int height,
             std::vector<TColor32> const& pixels) {
        std::string path = mRoot.Join("res/assets/ui/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(qztest::WritePng(path, width, height, pixels)) << name;
    }

    // One frame of the stack.
    void Frame() {
        // The screen is invalidated before the idle event so that the whole scene is drawn again,
        // even where no control has changed. The clock moves by 20 in between, so the idle event
        // comes at a later time than the one before.
        mManager->InvalidateScreen();
        mTimer.Advance(20);
        Send(TEvent::kIdle);
    }
    TColor32 At(int x, int y) { return TTestDisplay::Pixel(x, y); }

    TSlider* Slider(std::string const& table) { return Make(mPanel, new TSlider(), table); }

    // A scrolled window as the window script makes it: Init, the children, PostChildrenInit.
    TScrolledWindow* Scrolled(std::string const& table,
                              std::function<void(TScrolledWindow*)> const& children) {
        // The Lua stack height is noted here and compared at the end, while handle and style are
        // still alive: building a window must leave nothing behind on the stack.
        int top = lua_gettop(L());
        // The "return " in front turns the bare table text into a chunk that yields the table. On
        // failure the error message is on top of the stack and goes into the test output.
        EXPECT_EQ(luaL_dostring(L(), ("return " + table).c_str()), 0) << lua_tostring(L(), -1);
        TLuaTable handle(L());
        TWindowStyle style(&handle);
        TScrolledWindow* window = new TScrolledWindow();
        mPanel->AdoptChild(window, true);
        window->Init(style);
        // Runs before PostChildrenInit, so the content already exists when the window completes
        // itself. It is called within this function and not kept, so callers may capture their
        // locals by reference.
        children(window);
        window->PostChildrenInit(style);
        EXPECT_EQ(lua_gettop(L()), top);
        return window;
    }

    // Thirty lines of which the window shows ten; the line height of the built-in font.
    int LineHeight() {
        // Measures with the same width, font size and text as TextContent; change one and the
        // other must follow. The box is 2000 high so that thirty lines fit with room to spare.
        TTextGraphic* probe =
            TTextGraphic::Create(Lines(30).c_str(), 270, 2000, 0, nullptr, 16, TColor(1, 1, 1, 1));
        TRect bounds;
        probe->GetTextBounds(&bounds, 1);
        TTextGraphic::Destroy(probe);
        // A remainder would mean that the lines aren't equally high, and the division below would
        // silently round.
        EXPECT_EQ(bounds.bottom % 30, 0);
        return bounds.bottom / 30;
    }
    static std::string Lines(int count) {
        std::string text;
        for (int i = 1; i <= count; ++i) {
            // The break goes before each line but the first, so there is no trailing one that
            // could count as an extra line.
            text += (i > 1 ? "\n" : "") + std::string("Order ") + std::to_string(i);
        }
        return text;
    }
    // The label is written as a Lua long string, [[...]], which keeps the line breaks without
    // escapes; the text must therefore not contain "]]". A width of 270 leaves 30 pixels of a
    // 300-wide list free for slider and arrows.
    TText* TextContent(TScrolledWindow* parent, int height) {
        return Make(parent, new TText(false),
                    "{name = 'content', w = 270, h = " + std::to_string(height) +
                        ", font = {'__DEFAULT', 16, {0.95, 0.93, 0.85, 1}}, label = [[" +
                        Lines(30) + "]]}");
    }
    // In screen coordinates, as the mouse events expect. For a slider's handle this is the place
    // to grip it, wherever the value has put it.
    static TPoint Centre(TWindow* window) {
        TRect r;
        window->GetWindowRect(&r);
        return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void ClickOn(TWindow* window) {
        TPoint p = Centre(window);
        Click(p.x, p.y);
    }
    static TRect Rect(TWindow* window) {
        TRect r;
        window->GetWindowRect(&r);
        return r;
    }
    // The messages that reached one window since the last look.
    TLog MessagesTo(std::string const& who) {
        TLog lines;
        for (std::string const& line : Messages()) {
            // Searching backwards from position 0 can only match at the very start, so a line that
            // merely mentions the name further on is left out. A log line reads receiver,
            // "message", number, sender, as in "panel message 9 volume".
            if (line.rfind(who + " message ", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    size_t Count(TLog const& log, std::string const& line) {
        return size_t(std::count(log.begin(), log.end(), line));
    }

    static constexpr unsigned kFrameWidth = 800;
    static constexpr unsigned kFrameHeight = 600;
    std::unique_ptr<TTestDisplay> mDisplay;
};

// Without hslider a slider is horizontal only when it is wider than high, so the square one is
// vertical. When the key is given it wins over the shape, and the numbers 1 and -1 both count as
// true.
TEST_F(ControlsTest, TheOrientationFollowsHsliderOrElseTheShape) {
    struct Case {
        char const* keys;
        bool horizontal;
    } const cases[] = {
        {"w = 200, h = 20", true},
        {"w = 200, h = 20, hslider = false", false},
        {"w = 20, h = 200", false},
        {"w = 20, h = 20", false},
        {"w = 20, h = 200, hslider = true", true},
        {"w = 200, h = 20, hslider = -1", true},
        {"w = 20, h = 200, hslider = 1", true},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Slider(std::string("{") + c.keys + "}")->IsHorizontal(), c.horizontal)
            << c.keys;
    }
    // A slider whose handle was never adopted takes it along (the leak check would tell).
    delete new TSlider();
    TScrolledWindow::Register();
    EXPECT_EQ(Script()->GetWindowType("Slider"), TSlider::ClassId());
    EXPECT_EQ(Script()->GetWindowType("ScrolledWindow"), TScrolledWindow::ClassId());
    // Creation by id hands back a plain window pointer that the caller owns; the cast then proves
    // which class was made.
    std::unique_ptr<TWindow> made(TWindow::CreateFromId(TScrolledWindow::ClassId()));
    EXPECT_TRUE(TWindow::GetCast<TScrolledWindow>(made.get()));
}

TEST_F(ControlsTest, TheThicknessIsTheWidestRailOrTheHandleWithItsOffset) {
    TSlider* offset = Slider("{w = 10, h = 100, railtop = 'ui/rail_top.png', "
                             "railmid = 'ui/rail_mid.png', sliderimage = 'ui/knob10.png', "
                             "yoffset = -3}");
    // The knob is 10 wide and shifted by 3, which gives 13 and beats the 8 of the rail. The window
    // grows from the 10 in the table to 13, while its length of 100 stays as given.
    EXPECT_EQ(offset->GetThickness(), 13);
    EXPECT_EQ(offset->GetWindowWidth(), 13u);
    EXPECT_EQ(offset->GetWindowHeight(), 100u);
    EXPECT_EQ(Rect(offset->GetHandle()).left - Rect(offset).left, -3);

    // A horizontal rail of textures 8 wide and 30 high: 8 thick, ends 30 long.
    TSlider* wide = Slider("{w = 200, h = 8, railtop = 'ui/rail_long.png', "
                           "railmid = 'ui/rail_long.png', railbot = 'ui/rail_long.png'}");
    ASSERT_TRUE(wide->IsHorizontal());
    EXPECT_EQ(wide->GetWindowHeight(), 8u);
    EXPECT_EQ(wide->GetWindowWidth(), 200u);
    boost::shared_ptr<TTexture> rail = TTexture::Get("ui/rail_long.png", 0);
    // Six vertices make two triangles; index 0 is the corner where the piece starts and index 4
    // the one opposite.
    TTransformedLitVert v[6];
    EXPECT_EQ(wide->BuildTexture(rail, 0, v, false), 30);
    // Corner (1, 1) of the quad: along the rail by the texture's height, across by its width;
    // the texture coordinates do not swap.
    TPoint surface = rail->GetInternalSize();
    EXPECT_FLOAT_EQ(v[4].mPos.x, 30);
    EXPECT_FLOAT_EQ(v[4].mPos.y, 8);
    // Divided by the internal size because the surface that holds a texture may be larger than the
    // picture itself.
    EXPECT_FLOAT_EQ(v[4].mUV.x, 8.0f / float(surface.x));
    EXPECT_FLOAT_EQ(v[4].mUV.y, 30.0f / float(surface.y));
    EXPECT_FLOAT_EQ(v[1].mPos.x, 0);  // corner (1, 0) lies across the rail
    EXPECT_FLOAT_EQ(v[1].mPos.y, 8);
    // Stretched, the piece fills what the two ends leave: 200 - 30 - 30 = 140. The result is that
    // length and not the position where it stops, which is 30 + 140 = 170.
    EXPECT_EQ(wide->BuildTexture(rail, 30, v, true), 140);
    EXPECT_FLOAT_EQ(v[0].mPos.x, 30);
    EXPECT_FLOAT_EQ(v[4].mPos.x, 170);
    EXPECT_FLOAT_EQ(v[0].mPos.z, 0.1f);
    EXPECT_FLOAT_EQ(v[0].mRhw, 0.5f);
    EXPECT_EQ(v[0].mDiffuse, TColor32(255, 255, 255, 255));
    // A missing picture takes up no length, which is why the rail test finds the bottom end
    // directly after the top one.
    EXPECT_EQ(wide->BuildTexture(boost::shared_ptr<TTexture>(), 0, v, false), 0);
}

TEST_F(ControlsTest, SetValueClampsPlacesTheHandleAndTellsTheParent) {
    TSlider* slider = Slider("{name = 'volume', x = 20, y = 20, w = 12, h = 200, "
                             "sliderimage = 'ui/knob.png'}");
    Take();
    // The second argument set to false lets the parent hear of the change; true keeps it quiet.
    // Three calls are made here and only the first two are reported below.
    slider->SetValue(1.5f, false);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(Rect(slider->GetHandle()).bottom, Rect(slider).bottom);
    slider->SetValue(0.5f, false);
    EXPECT_EQ(Rect(slider->GetHandle()).top - Rect(slider).top, 92);  // (200 - 16) / 2
    slider->SetValue(-2, true);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(Rect(slider->GetHandle()).top, Rect(slider).top);
    EXPECT_EQ(MessagesTo("panel"), (TLog{"panel message 9 volume", "panel message 9 volume"}));
    // Without a parent nobody is told.
    TSlider loose;
    loose.SetValue(0.3f, false);
    EXPECT_FLOAT_EQ(loose.GetValue(), 0.3f);
}

TEST_F(ControlsTest, DraggingTheHandleRunsTheWholeRail) {
    TSlider* slider = Slider("{name = 'volume', x = 20, y = 20, w = 12, h = 200, "
                             "railtop = 'ui/rail_top.png', railmid = 'ui/rail_mid.png', "
                             "railbot = 'ui/rail_bot.png', sliderimage = 'ui/knob.png', "
                             "sliderrollimage = 'ui/knob_roll.png'}");
    TRect r = Rect(slider);
    ASSERT_EQ(r.left, 30);
    ASSERT_EQ(r.top, 30);
    // Comparing the pointers works because asking for the same picture again yields the same
    // texture object.
    boost::shared_ptr<TTexture> normal = TTexture::Get("ui/knob.png", 0);
    boost::shared_ptr<TTexture> rollover = TTexture::Get("ui/knob_roll.png", 0);
    TImage* handle = slider->GetHandle();
    EXPECT_EQ(handle->GetTexture(), normal);

    // The middle of the 12 by 16 knob, which sits at the start of the rail while the value is 0.
    // Hovering over it already makes the slider a mouse listener, before a button is pressed.
    Move(r.left + 6, r.top + 8);
    EXPECT_EQ(handle->GetTexture(), rollover);
    EXPECT_TRUE(mManager->IsMouseListener(slider));
    Down(r.left + 6, r.top + 8);
    EXPECT_TRUE(slider->IsDragging());
    Take();
    Move(r.left + 6, r.top + 100);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    // Past the end of the rail, and off the slider: the drag keeps the mouse.
    Move(r.left + 40, r.top + 260);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(Rect(handle).bottom, r.bottom);
    EXPECT_EQ(handle->GetTexture(), rollover);
    EXPECT_TRUE(mManager->IsMouseListener(slider));
    Up(r.left + 40, r.top + 260);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_FALSE(mManager->IsMouseListener(slider));
    EXPECT_EQ(handle->GetTexture(), normal);
    // Each of the two moves sends message 9 and the release sends 10. The hover and the press came
    // before Take() or sent nothing to the panel.
    EXPECT_EQ(MessagesTo("panel"), (TLog{"panel message 9 volume", "panel message 9 volume",
                                         "panel message 10 volume"}));
    // A release without a drag is not the slider's.
    EXPECT_FALSE(slider->OnMouseUp(TPoint(6, 8)));

    // Clicks on the rail page and leave the value alone: above the handle, then below it.
    slider->SetValue(0.5f, true);
    Click(r.left + 6, r.top + 91);
    Click(r.left + 6, r.top + 150);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(MessagesTo("panel"), (TLog{"panel message 11 volume", "panel message 12 volume"}));
    // The pointer leaving ends the hover.
    Move(r.left + 6, r.top + 100);
    EXPECT_EQ(handle->GetTexture(), rollover);
    Move(300, 300);
    EXPECT_EQ(handle->GetTexture(), normal);
    EXPECT_FALSE(mManager->IsMouseListener(slider));
}

// Hovering and dragging switch to the rollover picture only if there is one; otherwise the knob
// must not end up without a texture.
TEST_F(ControlsTest, AHandleWithoutARolloverImageKeepsItsOwn) {
    TSlider* slider = Slider("{w = 12, h = 100, sliderimage = 'ui/knob.png'}");
    TRect r = Rect(slider);
    Move(r.left + 6, r.top + 8);
    Down(r.left + 6, r.top + 8);
    Move(r.left + 6, r.top + 50);
    EXPECT_EQ(slider->GetHandle()->GetTexture(), TTexture::Get("ui/knob.png", 0));
    Up(r.left + 6, r.top + 50);
}

TEST_F(ControlsTest, TheRailDrawsItsPartsAndTheHandleOnTop) {
    TSlider* full = Slider("{x = 20, y = 20, w = 12, h = 200, railtop = 'ui/rail_top.png', "
                           "railmid = 'ui/rail_mid.png', railbot = 'ui/rail_bot.png', "
                           "sliderimage = 'ui/knob.png'}");
    // At value 0 the knob would cover the first 16 pixels and hide the top end. In the middle it
    // covers screen rows 122 to 137, away from both ends; the probe at row 120 of the second
    // slider lies just above it.
    full->SetValue(0.5f, true);
    TSlider* ends = Slider("{x = 60, y = 20, w = 12, h = 200, railtop = 'ui/rail_top.png', "
           "railbot = 'ui/rail_bot.png', sliderimage = 'ui/knob.png'}");
    ends->SetValue(0.5f, true);
    Slider("{x = 100, y = 20, w = 12, h = 200, sliderimage = 'ui/knob.png'}");
    TSlider* wide = Slider("{x = 140, y = 20, w = 200, h = 8, railtop = 'ui/rail_long.png', "
                           "railmid = 'ui/rail_long.png', railbot = 'ui/rail_long.png'}");
    // This slider has no knob picture, and hiding the handle leaves the rail as the only thing
    // drawn.
    wide->ShowHandle(false);
    Frame();
    TColor32 const background(kBackground);
    struct Probe {
        int x, y;
        TColor32 color;
    } const probes[] = {
        // Rail 8 wide, centred on the 12-pixel slider at screen x 30.
        {36, 32, kRailTop},      {36, 60, kRailMiddle}, {36, 226, kRailBottom},
        {31, 60, background},    {40, 60, background},  {36, 30 + 100, kKnob},
        // Without the middle only the ends draw, the bottom one straight after the top.
        {76, 32, kRailTop},      {76, 39, kRailBottom}, {76, 120, background},
        {76, 226, background},
        // Without any rail only the handle.
        {116, 38, kKnob},        {116, 32 + 60, background},
    };
    for (Probe const& p : probes) {
        EXPECT_TRUE(Near(At(p.x, p.y), p.color))
            << p.x << "," << p.y << ": " << Text(At(p.x, p.y)) << " not " << Text(p.color);
    }
    // The horizontal rail is drawn turned: each end darkens towards its left edge.
    int y = 30 + 4;
    // Texture rows run along the rail. Column 151 shows row 1, 40 + 200 / 29 = 46, and column 178
    // shows row 28, which is 233, so a gap of 60 leaves plenty of room for filtering. The second
    // end starts 200 - 30 = 170 further on.
    EXPECT_LT(At(151, y).Red() + 60, At(178, y).Red());
    EXPECT_LT(At(151 + 170, y).Red() + 60, At(178 + 170, y).Red());
    EXPECT_TRUE(Near(At(200, 30 + 10), background));
}

TEST_F(ControlsTest, ThirtyLinesTenVisibleReachTheEndInThreeArrowClicks) {
    int lh = LineHeight();
    // The content is exactly ten lines high, so the scroll range comes to a round number of lines.
    int h = 10 * lh;
    TText* content = nullptr;
    TScrolledWindow* list = Scrolled(
        "{name = 'list', x = 20, y = 20, w = 300, h = " + std::to_string(h) +
            ", hslider = false, showarrows = true, "
            "arrowgraphics = {'ui/arrow.png', 'ui/arrow_press.png', 'ui/arrow_hover.png'}, "
            "railtop = 'ui/rail_top.png', railmid = 'ui/rail_mid.png', "
            "railbot = 'ui/rail_bot.png', sliderimage = 'ui/knob.png'}",
        [&](TScrolledWindow* w) { content = TextContent(w, h); });
    ASSERT_EQ(list->GetContent(), content);
    ASSERT_EQ(content->GetLineCount(), 30);
    TButton* down = list->GetDownArrow();
    TButton* up = list->GetUpArrow();
    ASSERT_TRUE(down && up);
    EXPECT_EQ(list->GetChildWindow("arrowdown", 1), down);

    // One click moves the slider by the visible share of the text, 10 of 30 lines, and not by the
    // share of the 20 hidden ones, which would reach the end in two clicks.
    float const expected[] = {1.0f / 3, 2.0f / 3, 1.0f};
    for (float value : expected) {
        ClickOn(down);
        EXPECT_NEAR(list->GetSlider()->GetValue(), value, 1e-5) << value;
    }
    EXPECT_EQ(list->GetSlider()->GetValue(), 1.0f);
    // The text scrolls half a line past the first line from which the rest fits.
    EXPECT_FLOAT_EQ(content->GetTextGraphic()->mScroll, 20.5f);
    // A further click at the end must leave the value at exactly 1, not let it run past.
    ClickOn(down);
    EXPECT_EQ(list->GetSlider()->GetValue(), 1.0f);
    ClickOn(up);
    EXPECT_NEAR(list->GetSlider()->GetValue(), 2.0f / 3, 1e-5);
    EXPECT_NEAR(content->GetTextGraphic()->mScroll, 20.5f * 2 / 3, 1e-4);
}

TEST_F(ControlsTest, ArrowsAndSliderTakeTheirPlaces) {
    int const h = 200;
    struct Case {
        bool horizontal;
        TRect slider;  // in the scrolled window
    } const cases[] = {
        // Vertical: along the right edge between the 16-pixel arrows.
        {false, TRect(300 - 12, 16, 300, h - 16)},
        // Horizontal: along the bottom between arrows as wide; the arrows stay at the right.
        {true, TRect(16, h - 16, 300 - 16, h)},
    };
    for (Case const& c : cases) {
        TScrolledWindow* list = Scrolled(
            std::string("{name = 'list', w = 300, h = 200, showarrows = true, hslider = ") +
                (c.horizontal ? "true" : "false") +
                ", arrowgraphics = {'ui/arrow.png', '', 'ui/arrow_hover.png'}, "
                "railtop = 'ui/rail_top.png', sliderimage = 'ui/knob.png'}",
            [&](TScrolledWindow* w) { Child(w, "content", 0, 0, 270, 200); });
        TRect origin = Rect(list);
        // Turns screen rectangles into ones relative to the list, so the expected numbers don't
        // depend on where the panel lies.
        auto local = [&](TWindow* window) {
            TRect r = Rect(window);
            return qztest::RectText(TRect(r.left - origin.left, r.top - origin.top,
                                          r.right - origin.left, r.bottom - origin.top));
        };
        EXPECT_EQ(list->GetSlider()->IsHorizontal(), c.horizontal);
        EXPECT_EQ(local(list->GetSlider()), qztest::RectText(c.slider)) << c.horizontal;
        // The arrows stop one pixel short of the right edge: 300 - 1 - 16 = 283.
        EXPECT_EQ(local(list->GetUpArrow()), "283,0,299,16");
        EXPECT_EQ(local(list->GetDownArrow()), "283,184,299,200");

        // Each arrow shows its own images; an empty entry repeats the arrow's image before.
        for (TButton* arrow : {list->GetUpArrow(), list->GetDownArrow()}) {
            EXPECT_EQ(qztest::Layer(arrow, 0), "image0");
            EXPECT_EQ(qztest::Layer(arrow, 1), "image0");
            EXPECT_EQ(qztest::Layer(arrow, 2), "image2");
            for (unsigned layer = 0; layer < 3; ++layer) {
                for (TWindow* image : arrow->GetLayer(layer)) {
                    EXPECT_EQ(image->GetParent(), arrow);
                    // Both arrows use the same picture files; draw flag 2 on the down arrow's
                    // images is what turns them over, as the scene test confirms by pixels.
                    EXPECT_EQ(TWindow::GetCast<TImage>(image)->GetDrawFlags(),
                              arrow == list->GetUpArrow() ? 0u : 2u);
                }
            }
        }
        // Taken from the panel before it is deleted, so the panel keeps no pointer to a dead
        // window and the next case starts without this list.
        mPanel->OrphanChild(list);
        delete list;
    }
}

TEST_F(ControlsTest, AContentThatIsNoTextGetsThePageMessages) {
    qztest::TProbe* content = nullptr;
    TScrolledWindow* list = Scrolled(
        "{name = 'list', x = 20, y = 20, w = 300, h = 200, hslider = false, showarrows = true, "
        "arrowgraphics = {'ui/arrow.png'}, railmid = 'ui/rail_mid.png', "
        "sliderimage = 'ui/knob.png'}",
        [&](TScrolledWindow* w) {
            content = Child(w, "content", 0, 0, 270, 200);
            // The probe accepts both page messages, standing in for a content that does its own
            // scrolling. The slider's value must then stay at 0, as checked at the end.
            content->mTakes = {TMessage::kSliderPageUp, TMessage::kSliderPageDown};
        });
    ASSERT_EQ(list->GetContent(), content);
    ClickOn(list->GetDownArrow());
    ClickOn(list->GetUpArrow());
    // A click on the rail below the handle.
    TRect rail = Rect(list->GetSlider());
    // The value is still 0, so the knob fills the first 16 pixels and a point 10 from the far end
    // is clear of it.
    Click(rail.left + 6, rail.bottom - 10);
    // Fetched once and counted several times, because each look covers only what has come in since
    // the one before.
    TLog messages = Messages();
    EXPECT_EQ(Count(messages, "content message 12 scrollup"), 1u);
    EXPECT_EQ(Count(messages, "content message 11 scrollup"), 1u);
    EXPECT_EQ(Count(messages, "content message 12 list"), 1u);
    // The arrows' own presses go on to the panel.
    EXPECT_EQ(Count(messages, "panel message 3 arrowdown"), 1u);
    EXPECT_EQ(list->GetSlider()->GetValue(), 0.0f);
}

TEST_F(ControlsTest, DraggingNearAnEndSnapsAlongTheRail) {
    struct Case {
        bool horizontal;
        int along;  // pointer position along the rail, in pixels from its start
        float value;
    } const cases[] = {
        {false, 197, 1.0f},        // within 4 pixels of the end of a 200-pixel rail
        {false, 195, 195 / 200.0f},
        {false, 3, 0.0f},
        {false, 5, 5 / 200.0f},
        // Horizontal: the 300-pixel rail counts, not the 16-pixel thickness.
        {true, 297, 1.0f},
        {true, 240, 0.8f},
        {true, 60, 0.2f},
        {true, 2, 0.0f},
    };
    for (Case const& c : cases) {
        TText* content = nullptr;
        TScrolledWindow* list = Scrolled(
            std::string("{name = 'list', x = 20, y = 20, w = 300, h = 200, hslider = ") +
                (c.horizontal ? "true" : "false") +
                ", railmid = 'ui/rail_mid.png', sliderimage = 'ui/knob.png'}",
            [&](TScrolledWindow* w) { content = TextContent(w, 10 * LineHeight()); });
        TSlider* slider = list->GetSlider();
        ASSERT_EQ(slider->IsHorizontal(), c.horizontal);
        ASSERT_EQ(c.horizontal ? slider->GetWindowWidth() : slider->GetWindowHeight(),
                  c.horizontal ? 300u : 200u);
        TPoint grip = Centre(slider->GetHandle());
        Move(grip.x, grip.y);
        Down(grip.x, grip.y);
        TRect r = Rect(slider);
        if (c.horizontal) {
            Move(r.left + c.along, grip.y);
        } else {
            Move(grip.x, r.top + c.along);
        }
        // The button is released back at the grip point, yet the value must remain that of the
        // last move: letting go doesn't set it again.
        Up(grip.x, grip.y);
        EXPECT_FLOAT_EQ(slider->GetValue(), c.value) << c.horizontal << " " << c.along;
        // The same half line past the last full position as in the arrow test, here worked out
        // from the text itself.
        float max = float(content->GetTextGraphic()->GetMaxScroll(1, 0)) + 0.5f;
        EXPECT_FLOAT_EQ(content->GetTextGraphic()->mScroll, max * c.value);
        mPanel->OrphanChild(list);
        delete list;
    }
}

TEST_F(ControlsTest, ScrollingBeforeTheChildrenExistDoesNothing) {
    // Never initialised, so it has no slider and no content; both calls have to cope with that.
    TScrolledWindow list;
    list.SetScroll(0.5f, 0);
    TMessage message(TMessage::kSliderValChanged, "list", nullptr);
    EXPECT_FALSE(list.OnMessage(&message));
    EXPECT_EQ(list.GetSlider(), nullptr);

    // Afterwards SetScroll moves the slider, which scrolls the content.
    TText* content = nullptr;
    TScrolledWindow* made = Scrolled("{w = 300, h = 200, hslider = false}", [&](TScrolledWindow* w) {
        content = TextContent(w, 10 * LineHeight());
    });
    made->SetScroll(0.5f, 0);
    EXPECT_FLOAT_EQ(made->GetSlider()->GetValue(), 0.5f);
    // The range is 20.5 lines, so half of it puts the text at 10.25.
    EXPECT_FLOAT_EQ(content->GetTextGraphic()->mScroll, 20.5f * 0.5f);
}

TEST_F(ControlsTest, ASceneOfControlsDrawnByTheWindowManager) {
    int lh = LineHeight();
    TText* content = nullptr;
    TScrolledWindow* list = Scrolled(
        "{name = 'list', x = 30, y = 40, w = 300, h = " + std::to_string(10 * lh) +
            ", hslider = false, showarrows = true, "
            "arrowgraphics = {'ui/arrow.png', 'ui/arrow_press.png', 'ui/arrow_hover.png'}, "
            "railtop = 'ui/rail_top.png', railmid = 'ui/rail_mid.png', "
            "railbot = 'ui/rail_bot.png', sliderimage = 'ui/knob.png'}",
        [&](TScrolledWindow* w) { content = TextContent(w, 10 * lh); });
    TSlider* volume = Slider("{name = 'volume', x = 380, y = 40, w = 12, h = 200, "
                             "railtop = 'ui/rail_top.png', railmid = 'ui/rail_mid.png', "
                             "railbot = 'ui/rail_bot.png', sliderimage = 'ui/knob.png', "
                             "sliderrollimage = 'ui/knob_roll.png'}");
    TSlider* balance = Slider("{name = 'balance', x = 420, y = 60, w = 180, h = 8, "
                              "railtop = 'ui/rail_long.png', railmid = 'ui/rail_long.png', "
                              "railbot = 'ui/rail_long.png', sliderimage = 'ui/knob.png'}");
    TTextEdit* name = Make(mPanel, new TTextEdit(),
                           "{name = 'name', x = 30, y = 300, w = 300, h = 24, length = 20, "
                           "font = {'__DEFAULT', 18, {1, 1, 0.6, 1}}}");

    // Scroll to the end with the arrow, drag the volume to the middle, type a name.
    for (int i = 0; i < 3; ++i) {
        ClickOn(list->GetDownArrow());
    }
    TPoint grip = Centre(volume->GetHandle());
    Move(grip.x, grip.y);
    Down(grip.x, grip.y);
    Move(grip.x, Rect(volume).top + 100);
    Up(grip.x, Rect(volume).top + 100);
    balance->SetValue(0.75f, false);
    // Typed characters go to the window that has the focus, so this comes before the loop.
    mManager->SetFocus(name);
    for (char ch : std::string("Mia <3 waffles")) {
        Send(TEvent::kUnicodeChar, 0, 0, ch);
    }
    // The cursor blinks, so the clock is moved in steps of 200 until it shows and the saved
    // picture includes it. Four steps at most keep a cursor that never appears from hanging the
    // test; the check below reports it instead.
    for (int step = 0; step < 4 && !name->IsCursorShown(); ++step) {
        mTimer.Advance(200);
        Send(TEvent::kIdle);
    }
    EXPECT_EQ(list->GetSlider()->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(volume->GetValue(), 0.5f);
    EXPECT_EQ(name->GetText(), str("Mia <3 waffles"));
    EXPECT_TRUE(name->IsCursorShown());
    Frame();
    EXPECT_TRUE(TTestDisplay::SaveFrame("controls.png", kFrameWidth, kFrameHeight));

    // The last lines show in the list, the first ones do not.
    auto ink = [&](TRect const& r) {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                count += At(x, y).Red() > 150;
            }
        }
        return count;
    };
    TRect text = Rect(content);
    EXPECT_GT(ink(TRect(text.left, text.top, text.left + 120, text.top + lh)), 20);
    TRect field = Rect(name);
    EXPECT_GT(ink(TRect(field.left, field.top, field.left + 200, field.bottom)), 40);
    // The down arrow points down: its light rows widen upwards.
    TRect arrow = Rect(list->GetDownArrow());
    auto light = [&](int y) {
        int n = 0;
        for (int x = arrow.left; x < arrow.right; ++x) {
            n += At(x, y).Red() > 180;
        }
        return n;
    };
    // Turned over, screen row 4 shows picture row 11 with 12 light pixels, and the row 5 from the
    // bottom shows picture row 4 with 4. The limit of 180 lies below the red of all three arrow
    // pictures, so it doesn't matter which one is showing.
    EXPECT_GT(light(arrow.top + 4), light(arrow.bottom - 5));
}
