// The animation windows on a real window under Xvfb, made by window scripts from fixture
// animations written here, on a timer moved by hand: where the fit puts them, what they draw
// (mirrored or not, the frame a script or the style chose, the tinted layer, the customer
// colours, white outside the table) and how often a scripted one repaints the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/anim_window.h"
#include "frontend/game_window_types.h"
#include "graphics/animated_sprite.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "support/test_platform.h"
#include "ui/window_fixture.h"

namespace {

using qztest::TTestDisplay;

TColor32 const kRed(255, 0, 0, 255);
TColor32 const kBlue(0, 0, 255, 255);
TColor32 const kWhite(255, 255, 255, 255);
TColor32 const kKey(0, 255, 0, 255);
TColor32 const kClear(0, 0, 0, 0);

// The frames of the fixtures: 40 x 80 with the registration point at the middle of the
// bottom edge, so that the box around it is (-20, -80, 20, 0).
int const kW = 40;
int const kH = 80;

class AnimWindowTest : public qztest::WindowTest {
protected:
    void OpenDisplay() override { mDisplay.reset(new TTestDisplay(kWidth, kHeight)); }
    void CloseDisplay() override {
        // The windows and their sprites go before the display and the manager.
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        TCustomerAnimationManager::Release();
        mDisplay.reset();
        std::copy(&mSavedColors[0][0], &mSavedColors[0][0] + 3 * kNumCustomerColors,
                  &TCustomerSettings::mCustomerColors[0][0]);
    }
    void SetUp() override {
        qztest::WindowTest::SetUp();
        std::copy(&TCustomerSettings::mCustomerColors[0][0],
                  &TCustomerSettings::mCustomerColors[0][0] + 3 * kNumCustomerColors,
                  &mSavedColors[0][0]);
        // Red and yellow as the demo's colour file gives them.
        float const colours[kNumCustomerColors][3] = {
            {224, 65, 58}, {58, 123, 224}, {61, 175, 74}, {242, 194, 48},
            {155, 79, 200}, {154, 154, 154}, {46, 42, 39}};
        for (int c = 0; c < kNumCustomerColors; ++c) {
            for (int i = 0; i < 3; ++i) {
                TCustomerSettings::mCustomerColors[c][i] = colours[c][i] / 255.0f;
            }
        }
        // Two frames: the first red on the left and blue on the right, the second blue.
        std::vector<TColor32> sheet(size_t(2 * kW * kH));
        std::vector<TColor32> tint(sheet.size(), kClear);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < 2 * kW; ++x) {
                size_t at = size_t(y * 2 * kW + x);
                sheet[at] = x < kW / 2 ? kRed : kBlue;
                // The tinted layer covers the left half of each frame.
                tint[at] = (x % kW) < kW / 2 ? kWhite : kClear;
            }
        }
        Animation("art/look.anm", "look.png", 2,
                  "function ShowSecond()\n    delay(1000);\n    frames{2};\nend\n");
        Picture("art/look.png", 2 * kW, kH, sheet);
        Picture("art/look_tint.png", 2 * kW, kH, tint);
        // A customer: the colour key all over.
        Animation("guests/guest.anm", "guest.png", 1,
                  "function Wave()\n    delay(100);\n    while true do frames{1}; end\nend\n");
        Picture("guests/guest.png", kW, kH, std::vector<TColor32>(size_t(kW * kH), kKey));
        // The animated texture of a customer stands on the placeholder image; its pixels come
        // from the sheet.
        Picture("ramanimation.png", 4, 4, std::vector<TColor32>(16, kClear));
        Picture("customers/scratchanim.png", 128, 192,
                std::vector<TColor32>(size_t(128 * 192), kClear));
        TCustomerAnimationManager::Initialize();
        RegisterGameWindowTypes();
        mModal = Push("screen", 0, 0, kWidth, kHeight);
    }

    void Animation(std::string const& name, std::string const& image, int frames,
                   std::string const& script) {
        qztest::TAnmFile anm;
        anm.name = "look";
        anm.image = image;
        for (int i = 0; i < frames; ++i) {
            qztest::TAnmFrame frame;
            frame.x = i * kW;
            frame.width = kW;
            frame.height = kH;
            frame.regX = kW / 2;
            frame.regY = kH;
            anm.frames.push_back(frame);
        }
        anm.hasScript = true;
        anm.script = script;
        mRoot.WriteFile("res/assets/" + name, qztest::AnmBytes(anm));
        qztest::TTestPlatform::Rescan();
    }
    void Picture(std::string const& name, int w, int h, std::vector<TColor32> const& pixels) {
        mRoot.WriteFile("res/assets/" + name, "");
        ASSERT_TRUE(qztest::WritePng(mRoot.Join("res/assets/" + name), w, h, pixels));
        qztest::TTestPlatform::Rescan();
    }

    // The window the script made by that name, checked for its class.
    template <class T>
    T* Make(std::string const& script, char const* name) {
        mManager->DoLuaString(mModal, ("MakeDialog({ " + script + " })").c_str());
        T* window = TWindow::GetCast<T>(mModal->GetChildWindow(name, -1));
        EXPECT_NE(window, nullptr) << script;
        return window;
    }
    // The frame as the screen draws it, the draw-pass tasks (the customer frames' uploads)
    // first, as the window manager runs them.
    std::vector<TColor32> Frame(char const* picture = nullptr) {
        mPlatform->GetTaskList()->DoAll(TTask::kContextDraw);
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        mManager->DrawLayer(TWindow::kDrawNormal);
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
        if (picture) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(picture, kWidth, kHeight));
        }
        renderer->EndDraw(true);
        return frame;
    }
    static TColor32 At(std::vector<TColor32> const& frame, int x, int y) {
        return frame[size_t(y) * kWidth + size_t(x)];
    }
    static std::string Rgb(TColor32 c) {
        return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," +
               std::to_string(c.Blue());
    }
    // The screen's draws over ten steps of 16 ms, after a draw of what was invalid before.
    int RepaintsOverTenSteps() {
        mTimer.Advance(TWindowManager::kFrameIntervalMs);
        Send(TEvent::kIdle);
        Take();
        for (int i = 0; i < 10; ++i) {
            mTimer.Advance(16);
            Send(TEvent::kIdle);
        }
        int draws = 0;
        for (std::string const& line : Take()) {
            draws += line.rfind("screen draw", 0) == 0 ? 1 : 0;
        }
        return draws;
    }

    std::unique_ptr<TTestDisplay> mDisplay;
    qztest::TModalProbe* mModal = nullptr;
    float mSavedColors[kNumCustomerColors][3] = {};
};

TEST_F(AnimWindowTest, TheWindowFitsTheAnimationAroundTheStylesPoint) {
    TAnimWindow* window =
        Make<TAnimWindow>("AnimWindow({ name = 'w', x = 100, y = 50, anim = 'art/look.anm' })", "w");
    ASSERT_NE(window, nullptr);
    TRect rect;
    window->GetWindowRect(&rect);
    EXPECT_EQ(qztest::RectText(rect), "80,-30,120,50");
    EXPECT_EQ(window->mOffset.x, 20.0f);
    EXPECT_EQ(window->mOffset.y, 80.0f);
    EXPECT_EQ(window->mColor, -1);
    EXPECT_FALSE(window->mMirrored);
    EXPECT_FALSE(window->mTintSprite);
    // The registration point lands on screen (100, 50): the art ends just above and left of
    // it, red on the left of the point and blue on its right.
    std::vector<TColor32> frame = Frame("anim_window_fit.png");
    EXPECT_EQ(Rgb(At(frame, 80, 49)), "255,0,0");
    EXPECT_EQ(Rgb(At(frame, 99, 49)), "255,0,0");
    EXPECT_EQ(Rgb(At(frame, 100, 49)), "0,0,255");
    EXPECT_EQ(Rgb(At(frame, 119, 0)), "0,0,255");
    for (TPoint outside : {TPoint(100, 50), TPoint(79, 49), TPoint(120, 49)}) {
        EXPECT_EQ(Rgb(At(frame, outside.x, outside.y)), "0,0,0")
            << qztest::PointText(outside);
    }
}

// What each style draws in the window's left and right halves, one row above the point.
TEST_F(AnimWindowTest, TheStyleChoosesMirrorFrameAndTintedLayer) {
    struct TCase {
        char const* style;
        int frame;
        char const* left;
        char const* right;
    } const cases[] = {
        {"anim = 'art/look.anm'", 0, "255,0,0", "0,0,255"},
        {"anim = 'art/look.anm', flip = 1", 0, "0,0,255", "255,0,0"},
        {"anim = 'art/look.anm', flip = 2", 0, "255,0,0", "0,0,255"},
        {"anim = 'art/look.anm', frame = 1", 1, "0,0,255", "0,0,255"},
        {"anim = 'art/look.anm', frame = -3", 0, "255,0,0", "0,0,255"},
        // The script wins over the frame.
        {"anim = 'art/look.anm', frame = 0, script = 'ShowSecond'", 1, "0,0,255", "0,0,255"},
        // A colour without a tint image draws the sprite alone.
        {"anim = 'art/look.anm', color = 3", 0, "255,0,0", "0,0,255"},
        // The tinted layer over the left half in the customer colour (yellow).
        {"anim = 'art/look.anm', tint = 'look_tint', color = 3", 0, "242,194,48", "0,0,255"},
        // On the second frame too, which the layer takes from the sprite.
        {"anim = 'art/look.anm', tint = 'look_tint', color = 3.9, frame = 1", 1, "242,194,48",
         "0,0,255"},
        // No colour, no layer; a colour outside the table draws it white.
        {"anim = 'art/look.anm', tint = 'look_tint'", 0, "255,0,0", "0,0,255"},
        {"anim = 'art/look.anm', tint = 'look_tint', color = 9", 0, "255,255,255", "0,0,255"},
        // A tint image that is missing leaves the sprite untinted.
        {"anim = 'art/look.anm', tint = 'nothing_here', color = 3", 0, "255,0,0", "0,0,255"},
    };
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.style);
        testing::internal::CaptureStderr();
        TAnimWindow* window = Make<TAnimWindow>(
            std::string("AnimWindow({ name = 'w', x = 100, y = 50, ") + c.style + " })", "w");
        testing::internal::GetCapturedStderr();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->mSprite->GetCurrentFrame(), c.frame);
        std::vector<TColor32> frame = Frame();
        EXPECT_EQ(Rgb(At(frame, 85, 48)), c.left);
        EXPECT_EQ(Rgb(At(frame, 115, 48)), c.right);
        mModal->DestroyAllChildren();
        mManager->ClearDestroyedWindows();
    }
}

TEST_F(AnimWindowTest, AMissingAnimationKeepsTheStylesPlaceAndDrawsNothing) {
    testing::internal::CaptureStderr();
    TAnimWindow* anim = Make<TAnimWindow>(
        "AnimWindow({ name = 'a', x = 100, y = 50, w = 60, h = 70, anim = 'art/none.anm', "
        "script = 'ShowSecond' })",
        "a");
    TCustomerAnimationWindow* customer = Make<TCustomerAnimationWindow>(
        "CustomerAnimationWindow({ name = 'c', x = 300, y = 200, w = 30, h = 40, "
        "anim = 'guests/none.anm' })",
        "c");
    std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(customer, nullptr);
    EXPECT_NE(errors.find("art/none"), std::string::npos) << errors;
    TRect rect;
    anim->GetWindowRect(&rect);
    EXPECT_EQ(qztest::RectText(rect), "100,50,160,120");
    customer->GetWindowRect(&rect);
    EXPECT_EQ(qztest::RectText(rect), "300,200,330,240");
    std::vector<TColor32> frame = Frame();
    for (TColor32 pixel : frame) {
        ASSERT_EQ(Rgb(pixel), "0,0,0");
    }
}

TEST_F(AnimWindowTest, ACustomerAnimationWindowShowsTheFigureInItsColour) {
    struct TCase {
        char const* style;
        char const* seen;
    } const cases[] = {
        {"", "224,65,58"},                 // colour 0, red
        {", color = 1", "58,123,224"},     // blue
        {", color = 9", "255,255,255"},    // no customer colour: white
        {", color = 1, flip = 1", "58,123,224"},
    };
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.style);
        TCustomerAnimationWindow* window = Make<TCustomerAnimationWindow>(
            std::string("CustomerAnimationWindow({ name = 'c', x = 200, y = 150, "
                        "anim = 'guests/guest.anm'") +
                c.style + " })",
            "c");
        ASSERT_NE(window, nullptr);
        TRect rect;
        window->GetWindowRect(&rect);
        EXPECT_EQ(qztest::RectText(rect), "180,70,220,150");
        std::vector<TColor32> frame = Frame("anim_window_customer.png");
        EXPECT_EQ(Rgb(At(frame, 181, 71)), c.seen);
        EXPECT_EQ(Rgb(At(frame, 219, 149)), c.seen);
        EXPECT_EQ(Rgb(At(frame, 200, 150)), "0,0,0");
        EXPECT_EQ(Rgb(At(frame, 179, 100)), "0,0,0");
        mModal->DestroyAllChildren();
        mManager->ClearDestroyedWindows();
    }
}

TEST_F(AnimWindowTest, OnlyAScriptedWindowRepaintsTheScreenEverySixteenMilliseconds) {
    struct TCase {
        char const* script;
        int repaints;
    } const cases[] = {
        {"AnimWindow({ name = 'w', anim = 'art/look.anm', frame = 1 })", 0},
        {"AnimWindow({ name = 'w', anim = 'art/look.anm', script = 'ShowSecond' })", 10},
        {"CustomerAnimationWindow({ name = 'w', anim = 'guests/guest.anm' })", 0},
        {"CustomerAnimationWindow({ name = 'w', anim = 'guests/guest.anm', script = 'Wave' })",
         10},
    };
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_NE(Make<TWindow>(c.script, "w"), nullptr);
        EXPECT_EQ(RepaintsOverTenSteps(), c.repaints);
        // Gone, it repaints no more.
        mModal->DestroyAllChildren();
        mManager->ClearDestroyedWindows();
        EXPECT_EQ(RepaintsOverTenSteps(), 0);
    }
}

}  // namespace
