// The game's widgets drawn on a real window under Xvfb, with the demo's pictures and font:
// a fading window's dark area by its alpha, a flashing button's two images blended, and a
// screen with a panel sliding on its spring, a fading text and a held button under the hand
// (build/artifacts/widgets_slide.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/file.h"
#include "frontend/fading_window.h"
#include "frontend/game_widget_fixture.h"
#include "frontend/moving_window.h"
#include "frontend/text_drop_button.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "support/screen_tools.h"
#include "support/test_display.h"

namespace {

using qztest::TTestDisplay;

// Draws the game's widgets with the real renderer and checks single pixels of the result. SetUp
// copies the pictures and the font into the scratch resource folder and rescans it, which has to
// happen before a test makes its widgets. Tests then build widgets from Lua, move time with Step
// or by setting the timer, and call Frame, which draws the window layer over a plain background
// and returns the pixels for At to pick from. Frames that are given a name are also saved as
// pictures.
class WidgetsDrawn : public qztest::GameWidgetTest {
protected:
    void OpenDisplay() override {
        mDisplay.reset(new TTestDisplay(kWidth, kHeight));
        mData->mVecDraw = new TQzMiniVecDraw();
        mData->mVecDraw->Calibrate();
    }
    void CloseDisplay() override {
        // The cursor is released while the display still exists.
        TCursor::Release();
        mDisplay.reset();
    }
    void SetUp() override {
        GameWidgetTest::SetUp();
        std::vector<std::string> files = {"images/button_normal.png", "images/button_hover.png",
                                          "images/button_pressed.png", "images/intro_panel.png",
                                          "fonts/default.mvec"};
        // Each cursor state comes as two pictures, a plain one and one ending in _hw.
        for (char const* state : {"arrow", "open", "grab", "click", "click2"}) {
            files.push_back(std::string("cursor/") + state + ".png");
            files.push_back(std::string("cursor/") + state + "_hw.png");
        }
        for (std::string const& file : files) {
            std::filesystem::path to = mRoot.Join("res/assets/" + file);
            // copy_file does not create folders, and it throws when a source file is missing or
            // the target already exists.
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(std::string(QZ_SOURCE_DIR) + "/assets/" + file, to);
        }
        // Comes last, so that the scan finds the files just copied.
        TFile::ScanForResources();
    }

    // A frame of the screen over a plain background; saved when named.
    std::vector<TColor32> Frame(TColor const& background, char const* save = nullptr) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->Begin2d();
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), background,
                           boost::shared_ptr<TTexture>());
        // The background is finished in a 2D pass of its own before the windows are drawn over it.
        renderer->End2d();
        mManager->DrawLayer(TWindow::kDrawNormal);
        // Read before EndDraw, so the returned pixels never contain the cursor and it cannot
        // disturb a sampled point; only the saved picture shows it.
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
        renderer->EndDraw(true);
        // With the cursor, which the frame's end draws.
        if (save) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(save, kWidth, kHeight));
        }
        return frame;
    }
    static TColor32 At(std::vector<TColor32> const& frame, int x, int y) {
        // The pixels are stored row by row: y full rows are skipped, then x pixels.
        return frame[size_t(y) * kWidth + size_t(x)];
    }

    std::unique_ptr<TTestDisplay> mDisplay;
};

TEST_F(WidgetsDrawn, AFadingWindowDarkensItsAreaByItsAlpha) {
    // The window covers x 100 to 299 and y 100 to 199 and starts fully faded out, so the first
    // frame must still be pure white inside it.
    TFadingWindow* fader = Make<TFadingWindow>(
        "FadingWindow({ name = 'fader', x = 100, y = 100, w = 200, h = 100, drawblack = true, "
        "startoff = 1, lengthon = 100 })",
        "fader");
    ASSERT_NE(fader, nullptr);
    TColor const white(1, 1, 1, 1);
    // Faded out: no black at all.
    std::vector<TColor32> frame = Frame(white);
    EXPECT_EQ(At(frame, 150, 150).Red(), 255);
    fader->Fade(false);
    // Six steps bring the fade to exactly half, and the next six below complete it.
    for (int i = 0; i < 6; ++i) {
        Step();
    }
    ASSERT_NEAR(fader->GetFade(), 0.5f, 1e-5);
    frame = Frame(white);
    // Black at half strength over white leaves 255 * 0.5 = 127.5, hence 127 with a tolerance of 2
    // for rounding.
    EXPECT_NEAR(At(frame, 150, 150).Red(), 127, 2);
    // The last pixel inside the window, at 100 + 200 - 1 and 100 + 100 - 1. The two points that
    // follow lie just outside its left and bottom edges.
    EXPECT_NEAR(At(frame, 299, 199).Green(), 127, 2);
    // The window's own rectangle only.
    EXPECT_EQ(At(frame, 99, 150).Red(), 255);
    EXPECT_EQ(At(frame, 150, 200).Blue(), 255);
    for (int i = 0; i < 6; ++i) {
        Step();
    }
    frame = Frame(white);
    EXPECT_LE(At(frame, 150, 150).Red(), 1);
    // Beyond the right edge at 300: even full black stays within the window.
    EXPECT_EQ(At(frame, 320, 150).Red(), 255);
}

TEST_F(WidgetsDrawn, AFlashingButtonBlendsItsHoverImageOverItsNormalOne) {
    TColor const grey(0.5f, 0.5f, 0.5f, 1);
    // The two pictures alone, for reference.
    TTextDropButton* plain = Make<TTextDropButton>(
        "TextDropButton({ name = 'plain', x = 20, y = 20, graphics = { "
        "'images/button_normal.png', 'images/button_pressed.png', 'images/button_hover.png' } })",
        "plain");
    ASSERT_NE(plain, nullptr);
    // Relative to the button's corner. Adding 20, 20 for the plain button and 20, 120 for the
    // flashing one samples the same point of the picture in both.
    TPoint const face(130, 30);  // inside the face, below its highlight
    std::vector<TColor32> frame = Frame(grey);
    TColor32 normal = At(frame, 20 + face.x, 20 + face.y);
    plain->SetState(TButton::kHover);
    frame = Frame(grey);
    TColor32 hover = At(frame, 20 + face.x, 20 + face.y);
    // The two pictures must differ clearly at this point. With nearly equal colours the blend
    // checks below, which allow 3, would pass for any alpha.
    ASSERT_GT(std::abs(int(hover.Red()) - int(normal.Red())) +
                  std::abs(int(hover.Green()) - int(normal.Green())),
              20);
    plain->SetState(TButton::kNormal);

    // Set before the flashing button is made, so its flash counts from 10000 and the first case
    // comes one second later.
    mTimer.Set(10000);
    TTextDropButton* button = Make<TTextDropButton>(
        "TextDropButton({ name = 'flash', x = 20, y = 120, flash = 1, graphics = { "
        "'images/button_normal.png', 'images/button_pressed.png', 'images/button_hover.png' } })",
        "flash");
    ASSERT_NE(button, nullptr);
    struct Case {
        unsigned at;
        float alpha;
    };
    // The hover image is absent at 11000, half blended in at 11250 and covers the normal one at
    // 11500.
    for (Case c : {Case{11000, 0.0f}, Case{11250, 0.5f}, Case{11500, 1.0f}}) {
        mTimer.Set(c.at);
        // The button takes up the new time on an idle event, so this has to come before the frame.
        Send(TEvent::kIdle);
        frame = Frame(grey, c.at == 11250 ? "widgets_flash.png" : nullptr);
        TColor32 shown = At(frame, 20 + face.x, 120 + face.y);
        // Linear blend per channel: a normal value of 100 and a hover value of 200 at alpha 0.5
        // should give 100 + 100 * 0.5 = 150.
        EXPECT_NEAR(shown.Red(), normal.Red() + (int(hover.Red()) - normal.Red()) * c.alpha, 3)
            << c.at;
        EXPECT_NEAR(shown.Green(),
                    normal.Green() + (int(hover.Green()) - normal.Green()) * c.alpha, 3)
            << c.at;
    }
}

TEST_F(WidgetsDrawn, APanelSlidesOnItsSpringBesideAFadingTextAndAHeldButton) {
    mManager->DoLuaString(
        mModal,
        "MakeDialog({ MovingWindow({ name = 'panel', x = 80, y = 40, w = 480, h = 230, "
        "dirY = -20, startoff = 1, springCount = 2, springRange = 12, springDampen = 4, "
        "Bitmap({ name = 'card', image = 'images/intro_panel.png', alpha = true }), "
        "Text({ name = 'title', x = 0, y = 20, w = 480, h = 40, label = 'Sliding in', "
        "font = { 'fonts/default.mvec', 28, Color(46, 42, 39) }, "
        "flags = kHAlignCenter + kVAlignCenter }) }), "
        "FadingWindow({ name = 'fader', x = 80, y = 300, w = 480, h = 40, lengthoff = 400, "
        "Text({ name = 'faded', w = 480, h = 40, label = 'Fading out', "
        "font = { 'fonts/default.mvec', 28, Color(246, 235, 217) }, "
        "flags = kHAlignCenter + kVAlignCenter }) }), "
        "TextDropButton({ name = 'held', x = 190, y = 370, yoffset = 2, graphics = { "
        "'images/button_normal.png', 'images/button_pressed.png', 'images/button_hover.png' }, "
        "Text({ name = 'label', w = 260, h = 61, label = 'Held down', "
        "font = { 'fonts/default.mvec', 26, Color(246, 235, 217) }, "
        "flags = kHAlignCenter + kVAlignCenter }) }) })");
    TMovingWindow* panel = TWindow::GetCast<TMovingWindow>(mModal->GetChildWindow("panel", -1));
    TFadingWindow* fader = TWindow::GetCast<TFadingWindow>(mModal->GetChildWindow("fader", -1));
    TTextDropButton* held =
        TWindow::GetCast<TTextDropButton>(mModal->GetChildWindow("held", -1));
    ASSERT_TRUE(panel && fader && held);
    // The panel is 230 high, so at -230 it sits entirely above the screen's top edge before it
    // slides in.
    EXPECT_EQ(Place(panel).y, -230);
    UIUtilities::SlideMovingWindow("panel", true);
    UIUtilities::FadeWindow("fader", true);
    // The position is given to the display as well as to the events. The point lies on the held
    // button, whose label spans x 190 to 450 and y 370 to 431.
    mDisplay->mMouse = TPoint(330, 400);
    Send(TEvent::kMouseMove, 330, 400);
    Send(TEvent::kMouseDown, 330, 400);
    EXPECT_EQ(Cursor(), TCursor::click2);
    EXPECT_TRUE(held->IsTextDropped());
    // On past its place by two ranges, then back: the frame is taken at the turn.
    int lowest = -230;
    for (int i = 0; i < 40 && Place(panel).y >= lowest; ++i) {
        lowest = Place(panel).y;
        Step();
    }
    // The panel's place is y = 40, and it overshoots by springCount * springRange = 2 * 12 = 24,
    // which makes 64.
    EXPECT_EQ(lowest, 40 + 24);
    Frame(TColor(0.35f, 0.45f, 0.5f, 1), "widgets_slide.png");
    // Confirms that the saved picture shows the text partway through its fade, neither full nor
    // gone.
    EXPECT_GT(fader->GetFade(), 0.2f);
    EXPECT_LT(fader->GetFade(), 0.8f);
    // Lets the spring run out, for at most 100 steps; the panel must then rest exactly at the y
    // its script gave.
    for (int i = 0; i < 100 && panel->mMoving; ++i) {
        Step();
    }
    EXPECT_EQ(Place(panel).y, 40);
    Send(TEvent::kMouseUp, 330, 400);
    // The label drops only while the mouse button is held, so releasing it must lift the text
    // again.
    EXPECT_FALSE(held->IsTextDropped());
}

}  // namespace
