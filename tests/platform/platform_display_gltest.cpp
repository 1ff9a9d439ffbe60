// The display of the platform on a real window: TPlatform::SetDisplay, full screen, the frame
// end and the cursors. The pointer is global to an X server, so these tests have one of their
// own (1280 x 800, no window manager), where full screen at 800 x 600 has no display mode and
// goes through the letterboxed off-screen frame. What the window shows is read from the X
// server.
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file.h"
#include "graphics/fade_layer.h"
#include "graphics/gl/gl_display_handler.h"
#include "graphics/image_file.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/private_x_server.h"
#include "support/test_support.h"
#include "ui/screen.h"
#include "ui/window_manager.h"

// Xlib's macros (None, Bool, ...) would clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

// What the window shows, read from the X server, top row first.
std::vector<TColor32> ReadShown(SDL_Window* window, int width, int height) {
    std::vector<TColor32> rows(size_t(width) * size_t(height));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        ADD_FAILURE() << SDL_GetError();
        return rows;
    }
    glFinish();
    Display* display = info.info.x11.display;
    XSync(display, False);
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, unsigned(width),
                              unsigned(height), AllPlanes, ZPixmap);
    if (!image) {
        ADD_FAILURE() << "XGetImage failed";
        return rows;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            rows[size_t(y) * size_t(width) + size_t(x)] =
                TColor32(uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), 255);
        }
    }
    XDestroyImage(image);
    return rows;
}

void SavePicture(std::string const& name, std::vector<TColor32> pixels, int width, int height) {
    for (TColor32& pixel : pixels) {
        pixel.SetAlpha(255);
    }
    std::string path = qztest::ArtifactPath(name);
    // "::" names an existing file by its own path.
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fclose(f);
    }
    EXPECT_TRUE(EzPngSaveImage(("::" + path).c_str(), 1.0f, width, height, width * 4,
                               reinterpret_cast<unsigned char const*>(pixels.data())));
}

bool IsColor(TColor32 pixel, int r, int g, int b) {
    return std::abs(pixel.Red() - r) <= 2 && std::abs(pixel.Green() - g) <= 2 &&
           std::abs(pixel.Blue() - b) <= 2;
}

// What the window shows at one pixel.
TColor32 ShownPixel(SDL_Window* window, int x, int y) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        ADD_FAILURE() << SDL_GetError();
        return TColor32(0u);
    }
    glFinish();
    Display* display = info.info.x11.display;
    XSync(display, False);
    XImage* image = XGetImage(display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        ADD_FAILURE() << "XGetImage failed";
        return TColor32(0u);
    }
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return TColor32(uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), 255);
}

// The platform data whose waits pass on the test's timer at once: a fade that waits between
// its frames runs on hand-driven time. Each wait may look at the screen first.
class THandTimedPlatformData : public TPlatformData {
public:
    THandTimedPlatformData(TPlatformFolders const& folders, qztest::ManualTimer* timer)
        : TPlatformData(folders, timer), mManual(timer) {}
    void Sleep(unsigned milliseconds) override {
        if (mOnWait) {
            mOnWait();
        }
        mManual->Advance(milliseconds);
    }
    std::function<void()> mOnWait;

private:
    qztest::ManualTimer* mManual;
};

class PlatformDisplay : public testing::Test {
protected:
    static void SetUpTestSuite() { sServer = new TPrivateXServer("1280x800x24"); }
    static void TearDownTestSuite() {
        delete sServer;
        sServer = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(sServer->Display().empty()) << "Xvfb did not start";
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        std::filesystem::create_directories(mRoot.Join("res/assets"));
        std::filesystem::create_directories(mRoot.Join("user"));
        TPlatformFolders folders;
        folders.mResource = mRoot.Join("res");
        folders.mUser = mRoot.Join("user");
        mData = new THandTimedPlatformData(folders, &mTimer);
        mPlatform = new TPlatform(mData);
        TRenderer::GetInstance();
    }

    void TearDown() override {
        delete mPlatform;
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    void Frame(TColor const& color) {
        TRenderer* renderer = TRenderer::GetInstance();
        ASSERT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), color, boost::shared_ptr<TTexture>());
        renderer->EndDraw(true);
    }

    static TPrivateXServer* sServer;
    qztest::TempDir mRoot;
    qztest::ManualTimer mTimer{5000};
    THandTimedPlatformData* mData = nullptr;
    TPlatform* mPlatform = nullptr;
    std::string mOldCwd;
};

TPrivateXServer* PlatformDisplay::sServer = nullptr;

TEST_F(PlatformDisplay, FirstSetDisplayOpensTheWindowBlackWithThePointerCentred) {
    mPlatform->SetWindowTitle("Caf\xe9");
    mPlatform->SetDisplay(800, 600, false);
    SDL_Window* window = mData->mWindow.GetWindow();
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Caf\xc3\xa9");
    EXPECT_FALSE(mPlatform->IsFullscreen());
    EXPECT_TRUE(SDL_GL_GetCurrentContext() != nullptr);

    std::vector<TColor32> shown = ReadShown(mData->mWindow.GetWindow(), 800, 600);
    EXPECT_TRUE(IsColor(shown[0], 0, 0, 0));
    EXPECT_TRUE(IsColor(shown[300 * 800 + 400], 0, 0, 0));
    EXPECT_TRUE(IsColor(shown[599 * 800 + 799], 0, 0, 0));

    TPoint mouse = mData->GetMouse();
    EXPECT_EQ(mouse.x, 400);
    EXPECT_EQ(mouse.y, 300);
    EXPECT_TRUE(mData->IsMouseInContent());

    unsigned width = 0, height = 0;
    bool fullscreen = true;
    mPlatform->GetDisplay(&width, &height, &fullscreen);
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(height, 600u);
    EXPECT_FALSE(fullscreen);
    TURect clip = TRenderer::GetInstance()->GetClippingRectangle();
    EXPECT_EQ(clip.right, 800u);
    EXPECT_EQ(clip.bottom, 600u);
    TScreen* screen = mPlatform->GetWindowManager()->GetScreen();
    ASSERT_NE(screen, nullptr);
    TRect rect;
    screen->GetWindowRect(&rect);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
    EXPECT_NE(mData->mVecDraw, nullptr);

    // A second call with the same arguments makes nothing new and draws no frame.
    uint32_t id = mData->mWindow.GetWindowId();
    Frame(TColor(0, 0, 1, 1));
    mPlatform->SetDisplay(800, 600, false);
    EXPECT_EQ(mData->mWindow.GetWindowId(), id);
    EXPECT_EQ(mPlatform->GetWindowManager()->GetScreen(), screen);
    std::vector<TColor32> again = ReadShown(mData->mWindow.GetWindow(), 800, 600);
    EXPECT_TRUE(IsColor(again[300 * 800 + 400], 0, 0, 255));
}

TEST_F(PlatformDisplay, VideoStartedAheadGoesWithTheFirstWindow) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    TDisplayWindow::StartVideoAhead();
    ASSERT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    {
        TDisplayWindow window;
        ASSERT_TRUE(window.Open(320, 240, false, "ahead"));
        // The window has taken it over: the shell's give-back leaves it running.
        TDisplayWindow::StopVideoAhead();
        EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // Started ahead and never taken, it goes with the give-back.
    TDisplayWindow::StartVideoAhead();
    ASSERT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    TDisplayWindow::StopVideoAhead();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(PlatformDisplay, TheDriverLoadedAheadServesTheFirstWindow) {
    // As the shell starts them: the driver's thread first, then the video.
    TDisplayWindow::StartDriverAhead();
    TDisplayWindow::StartVideoAhead();
    {
        TDisplayWindow window;
        ASSERT_TRUE(window.Open(320, 240, false, "ahead"));
        window.MakeCurrent();
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        window.Swap();
        EXPECT_TRUE(IsColor(ShownPixel(window.GetWindow(), 160, 120), 0, 255, 0));
        TDisplayWindow::StopVideoAhead();
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    // Loaded for a window that never came, with or without video, it goes with the give-back.
    TDisplayWindow::StartDriverAhead();
    TDisplayWindow::StartVideoAhead();
    TDisplayWindow::StopVideoAhead();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    TDisplayWindow::StartDriverAhead();
    TDisplayWindow::StopVideoAhead();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(PlatformDisplay, FullScreenWithoutAModeIsALetterboxedFrameOfTheSameSize) {
    mPlatform->SetDisplay(800, 600, false);
    EXPECT_TRUE(mPlatform->SetFullscreen(true));
    EXPECT_TRUE(mPlatform->IsFullscreen());
    EXPECT_TRUE(mData->mWindow.IsOffscreen());
    // Without a window manager the window covers the display at once, outside SDL's full
    // screen, which would wait for a manager to carry it out.
    SDL_Window* laid = mData->mWindow.GetWindow();
    int left = -1, top = -1, across = 0, down = 0;
    SDL_GetWindowPosition(laid, &left, &top);
    SDL_GetWindowSize(laid, &across, &down);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(across, kScreenWidth);
    EXPECT_EQ(down, kScreenHeight);
    EXPECT_EQ(SDL_GetWindowFlags(laid) & SDL_WINDOW_FULLSCREEN, 0u);
    // Hidden and shown again while in the background, it stays laid over the display.
    EXPECT_TRUE(mData->mWindow.IsFullscreenModeActive());
    mData->SwapDisplayMode();
    EXPECT_FALSE(mData->mWindow.IsFullscreenModeActive());
    mData->SwapDisplayMode();
    EXPECT_TRUE(mData->mWindow.IsFullscreenModeActive());
    SDL_GetWindowSize(laid, &across, &down);
    EXPECT_EQ(across, kScreenWidth);
    EXPECT_EQ(SDL_GetWindowFlags(laid) & SDL_WINDOW_FULLSCREEN, 0u);
    // Past the fade back from black.
    mTimer.Advance(TFadeLayer::kFadeInMs);
    unsigned width = 0, height = 0;
    bool fullscreen = false;
    mPlatform->GetDisplay(&width, &height, &fullscreen);
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(height, 600u);
    EXPECT_TRUE(fullscreen);
    EXPECT_EQ(mData->GetMouse().x, 400);
    EXPECT_EQ(mData->GetMouse().y, 300);

    // A frame: left half red, right half blue, a green band along the top with a red block
    // at its left end.
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TURect(0, 0, 400, 600), TColor(1, 0, 0, 1), boost::shared_ptr<TTexture>());
    renderer->FillRect(TURect(400, 0, 800, 600), TColor(0, 0, 1, 1),
                       boost::shared_ptr<TTexture>());
    renderer->FillRect(TURect(0, 0, 800, 100), TColor(0, 1, 0, 1), boost::shared_ptr<TTexture>());
    renderer->FillRect(TURect(0, 0, 64, 32), TColor(1, 0, 0, 1), boost::shared_ptr<TTexture>());
    renderer->EndDraw(true);

    // Scaled by 4/3 to 1067 x 800, with black bars of 106 and 107 pixels left and right.
    int shownWidth = 0, shownHeight = 0;
    SDL_GL_GetDrawableSize(mData->mWindow.GetWindow(), &shownWidth, &shownHeight);
    ASSERT_EQ(shownWidth, kScreenWidth);
    ASSERT_EQ(shownHeight, kScreenHeight);
    std::vector<TColor32> shown =
        ReadShown(mData->mWindow.GetWindow(), kScreenWidth, kScreenHeight);
    SavePicture("fullscreen_letterbox.png", shown, kScreenWidth, kScreenHeight);
    auto at = [&](int x, int y) { return shown[size_t(y) * kScreenWidth + size_t(x)]; };
    EXPECT_TRUE(IsColor(at(50, 400), 0, 0, 0));
    EXPECT_TRUE(IsColor(at(1230, 400), 0, 0, 0));
    EXPECT_TRUE(IsColor(at(120, 20), 255, 0, 0));    // frame (10, 15)
    EXPECT_TRUE(IsColor(at(400, 100), 0, 255, 0));   // frame (220, 75)
    EXPECT_TRUE(IsColor(at(300, 500), 255, 0, 0));   // frame (145, 375)
    EXPECT_TRUE(IsColor(at(1000, 500), 0, 0, 255));  // frame (670, 375)

    // Render targets read back the frame's rows from the off-screen frame.
    boost::shared_ptr<TTexture> target = TTexture::Create(64, 64, false);
    ASSERT_TRUE(renderer->BeginRenderTarget(target, TRenderer::kTargetOpaque));
    renderer->EndRenderTarget();
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(target->Lock(&pixels, &pitch));
    // The frame's top rows, upside down as render targets take them.
    EXPECT_TRUE(IsColor(pixels[0], 0, 255, 0));
    EXPECT_TRUE(IsColor(pixels[63 * pitch], 255, 0, 0));
    target->Unlock();

    // Mouse points of the window are frame points scaled back up.
    TPoint framePoint = mData->ToFramePoint(TPoint(507, 400));
    EXPECT_EQ(framePoint.x, 300);
    EXPECT_EQ(framePoint.y, 300);

    // Already in full screen: nothing happens, not even the pointer moving to the centre.
    mData->mWindow.WarpMouse(TPoint(100, 100));
    EXPECT_TRUE(mPlatform->SetFullscreen(true));
    EXPECT_NEAR(mData->GetMouse().x, 100, 1);

    EXPECT_TRUE(mPlatform->SetFullscreen(false));
    EXPECT_FALSE(mPlatform->IsFullscreen());
    EXPECT_FALSE(mData->mWindow.IsOffscreen());
    EXPECT_EQ(mData->ToFramePoint(TPoint(506, 400)).x, 506);
}

// Switching between a window and full screen keeps the pointer over the point of the frame
// it was over (within the scaling's rounding); a pointer beside the frame stays where it is.
TEST_F(PlatformDisplay, TheFullScreenSwitchKeepsThePointerOverItsPointOfTheFrame) {
    mPlatform->SetDisplay(800, 600, false);
    struct Case {
        bool fullscreen;
        TPoint pointer;
    } const cases[] = {
        {true, TPoint(123, 456)}, {false, TPoint(700, 50)}, {true, TPoint(5, 590)},
        {false, TPoint(799, 0)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pointer.x);
        mData->mWindow.WarpMouse(c.pointer);
        ASSERT_TRUE(mPlatform->SetFullscreen(c.fullscreen));
        EXPECT_EQ(mPlatform->IsFullscreen(), c.fullscreen);
        TPoint const mouse = mData->GetMouse();
        EXPECT_NEAR(mouse.x, c.pointer.x, 1);
        EXPECT_NEAR(mouse.y, c.pointer.y, 1);
    }

    // In full screen over the black bar left of the frame: back in a window (centred on the
    // display) the pointer is still outside it.
    ASSERT_TRUE(mPlatform->SetFullscreen(true));
    SDL_WarpMouseInWindow(mData->mWindow.GetWindow(), 20, 400);
    ASSERT_FALSE(mData->IsMouseInContent());
    ASSERT_TRUE(mPlatform->SetFullscreen(false));
    EXPECT_LT(mData->GetMouse().x, 0);
}

// The letterboxed frame is presented as one textured quad; the scaling blit that presented it
// before showed exactly the same pixels, on a frame of noise where every filtered sample counts.
TEST_F(PlatformDisplay, TheLetterboxedFrameShowsWhatTheScalingBlitShowed) {
    mPlatform->SetDisplay(800, 600, true);
    ASSERT_TRUE(mData->mWindow.IsOffscreen());
    SDL_Window* window = mData->mWindow.GetWindow();
    mData->mWindow.MakeCurrent();
    GLint frame = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame);
    ASSERT_NE(frame, 0);

    std::vector<uint32_t> noise(800 * 600);
    uint32_t seed = 12345;
    for (uint32_t& pixel : noise) {
        seed = seed * 1664525u + 1013904223u;
        pixel = seed | 0xFF000000u;
    }
    // Fine stripes and a sharp edge beside the noise.
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 200; ++x) {
            noise[size_t(y) * 800 + size_t(x)] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    auto drawFrame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(frame));
        glWindowPos2i(0, 0);
        glDrawPixels(800, 600, GL_RGBA, GL_UNSIGNED_BYTE, noise.data());
    };

    // The first presentation shows the whole frame: the window was made at the display's
    // size, and no black frame came before to settle a change of size. Whatever the window
    // held shows nowhere: the bars are painted black.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
    drawFrame();
    mData->mWindow.Swap();
    std::vector<TColor32> shown = ReadShown(window, kScreenWidth, kScreenHeight);

    // The old presentation: a linear blit into the letterbox of the window's drawable.
    drawFrame();
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    ASSERT_EQ(drawableWidth, kScreenWidth);
    ASSERT_EQ(drawableHeight, kScreenHeight);
    double scale = std::min(double(drawableWidth) / 800, double(drawableHeight) / 600);
    int width = int(800 * scale + 0.5), height = int(600 * scale + 0.5);
    int x = (drawableWidth - width) / 2, y = (drawableHeight - height) / 2;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(frame));
    glBlitFramebuffer(0, 0, 800, 600, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    SDL_GL_SwapWindow(window);
    std::vector<TColor32> blitted = ReadShown(window, kScreenWidth, kScreenHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(frame));

    SavePicture("letterbox_quad.png", shown, kScreenWidth, kScreenHeight);
    SavePicture("letterbox_blit.png", blitted, kScreenWidth, kScreenHeight);
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        differing += shown[i].value != blitted[i].value;
    }
    EXPECT_EQ(differing, 0u);
    // Not a black picture: the bars are black, the stripes grey and the noise coloured.
    auto at = [&](int px, int py) { return shown[size_t(py) * kScreenWidth + size_t(px)]; };
    EXPECT_TRUE(IsColor(at(40, 400), 0, 0, 0));
    EXPECT_TRUE(IsColor(at(1240, 400), 0, 0, 0));
    EXPECT_FALSE(IsColor(at(200, 400), 0, 0, 0));
    size_t black = 0;
    for (int px = 400; px < 1100; ++px) {
        black += IsColor(at(px, 400), 0, 0, 0);
    }
    EXPECT_LT(black, 50u);
    // The presentation left the frame bound for the next one.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame);
    EXPECT_NE(frame, 0);
}

// The switch to full screen fades through the engine's black layer: the last frame is shown
// again darker and darker for half a second before the mode changes, then the frames after it
// come back from black over three seconds of the platform timer.
TEST_F(PlatformDisplay, TheFullScreenSwitchFadesOutAndBackThroughTheEnginesLayer) {
    mPlatform->SetDisplay(800, 600, false);
    Frame(TColor(1, 0.5f, 0.25f, 1));
    SDL_Window* window = mData->mWindow.GetWindow();
    ASSERT_TRUE(IsColor(ShownPixel(window, 400, 300), 255, 128, 64));

    // Each wait between two frames of the fade out looks at what the last one showed.
    std::vector<int> reds;
    std::vector<unsigned> times;
    unsigned const start = mTimer.GetTime();
    mData->mOnWait = [&]() {
        reds.push_back(ShownPixel(window, 400, 300).Red());
        times.push_back(mTimer.GetTime() - start);
        if (times.back() >= TFadeLayer::kFadeOutMs / 2 && times.size() >= 2 &&
            times[times.size() - 2] < TFadeLayer::kFadeOutMs / 2) {
            SavePicture("fade_out_middle.png", ReadShown(window, 800, 600), 800, 600);
        }
    };
    ASSERT_TRUE(mPlatform->SetFullscreen(true));
    mData->mOnWait = nullptr;
    ASSERT_GE(reds.size(), 20u);
    // The first frame is the last one drawn, unchanged; then darker, frame by frame, as the
    // layer's alpha rises with the time (within the rounding of 8-bit colours).
    EXPECT_EQ(reds.front(), 255);
    for (size_t i = 1; i < reds.size(); ++i) {
        EXPECT_LE(reds[i], reds[i - 1]) << "frame " << i;
        int expected = int(255 * (1 - float(times[i]) / TFadeLayer::kFadeOutMs) + 0.5f);
        EXPECT_NEAR(reds[i], expected, 4) << "frame " << i << " at " << times[i] << " ms";
    }
    EXPECT_EQ(mTimer.GetTime() - start, TFadeLayer::kFadeOutMs / TFadeLayer::kFadeOutStepMs *
                                             TFadeLayer::kFadeOutStepMs +
                                         TFadeLayer::kFadeOutStepMs);
    EXPECT_FALSE(TRenderer::GetInstance()->GetFadeLayer()->IsReserved());

    // After the mode change the frames start black and the layer clears on the timer.
    auto shownRed = [&]() {
        Frame(TColor(1, 0.5f, 0.25f, 1));
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        return ShownPixel(window, width / 2, height / 2).Red();
    };
    EXPECT_EQ(shownRed(), 0);
    mTimer.Advance(TFadeLayer::kFadeInMs / 2);
    EXPECT_NEAR(shownRed(), 128, 2);
    SavePicture("fade_in_middle.png", ReadShown(window, kScreenWidth, kScreenHeight),
                kScreenWidth, kScreenHeight);
    mTimer.Advance(TFadeLayer::kFadeInMs / 4);
    EXPECT_NEAR(shownRed(), 191, 2);
    mTimer.Advance(TFadeLayer::kFadeInMs / 4);
    EXPECT_EQ(shownRed(), 255);
    EXPECT_EQ(TRenderer::GetInstance()->GetFadeLayer()->GetAlpha(), 0);

    // Already in full screen: no fade at all. Back to a window: faded the same way.
    int waits = 0;
    mData->mOnWait = [&]() { ++waits; };
    EXPECT_TRUE(mPlatform->SetFullscreen(true));
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(mPlatform->SetFullscreen(false));
    EXPECT_GE(waits, 20);
    mData->mOnWait = nullptr;
    EXPECT_EQ(shownRed(), 0);
    mTimer.Advance(TFadeLayer::kFadeInMs);
    EXPECT_EQ(shownRed(), 255);

    // The last frame of a fade out is black all over, cursor and all, and stays black; a
    // reservation never given back lapses after 15 seconds and the picture returns.
    TFadeLayer* fade = TRenderer::GetInstance()->GetFadeLayer();
    unsigned const reserved = mTimer.GetTime();
    ASSERT_TRUE(fade->Reserve(TFadeLayer::kMaxReservationMs));
    fade->FadeOut(TFadeLayer::kFadeOutMs, [&](unsigned ms) { mTimer.Advance(ms); });
    std::vector<TColor32> last = ReadShown(window, 800, 600);
    for (TColor32 pixel : last) {
        ASSERT_TRUE(IsColor(pixel, 0, 0, 0));
    }
    mTimer.Set(reserved + TFadeLayer::kMaxReservationMs - 1);
    EXPECT_EQ(shownRed(), 0);
    mTimer.Set(reserved + TFadeLayer::kMaxReservationMs);
    EXPECT_EQ(shownRed(), 255);
    EXPECT_FALSE(fade->IsReserved());
}

TEST_F(PlatformDisplay, CaptureTextureTakesTheFrameUpright) {
    mPlatform->SetDisplay(800, 600, false);
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->SetCaptureTexture(TTexture::Create(799, 600, false));
    EXPECT_FALSE(renderer->GetCaptureTexture());
    boost::shared_ptr<TTexture> capture = TTexture::Create(800, 600, false);
    renderer->SetCaptureTexture(capture);
    ASSERT_EQ(renderer->GetCaptureTexture(), capture);
    renderer->SetCaptureTexture(TTexture::Create(800, 599, false));
    EXPECT_EQ(renderer->GetCaptureTexture(), capture);

    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TURect(0, 0, 800, 600), TColor(1, 0, 0, 1), boost::shared_ptr<TTexture>());
    renderer->FillRect(TURect(0, 0, 800, 50), TColor(0, 1, 0, 1), boost::shared_ptr<TTexture>());
    renderer->FillRect(TURect(700, 500, 800, 600), TColor(0, 0, 1, 1),
                       boost::shared_ptr<TTexture>());
    renderer->EndDraw(true);

    EXPECT_FALSE(renderer->GetCaptureTexture());
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(capture->Lock(&pixels, &pitch));
    EXPECT_TRUE(IsColor(pixels[10 * pitch + 10], 0, 255, 0));
    EXPECT_TRUE(IsColor(pixels[300 * pitch + 10], 255, 0, 0));
    EXPECT_TRUE(IsColor(pixels[590 * pitch + 790], 0, 0, 255));
    capture->Unlock();
}

TEST_F(PlatformDisplay, TheBuiltInArrowIsTheEngineCursorFromTheFirstSetDisplay) {
    mPlatform->SetDisplay(800, 600, false);
    // The system's cursor gives way over the content.
    EXPECT_TRUE(mData->IsMouseInContent());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    boost::shared_ptr<TTexture> arrow = TTexture::GetSimple("__systemcursor__.png");
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->GetWidth(), 32u);

    // It follows the pointer: the image's corner at the pointer, the tip one pixel in.
    for (TPoint pointer : {TPoint(200, 150), TPoint(610, 420)}) {
        mData->mWindow.WarpMouse(pointer);
        Frame(TColor(0.25f, 0.25f, 0.25f, 1));
        std::vector<TColor32> shown = ReadShown(mData->mWindow.GetWindow(), 800, 600);
        auto at = [&](int dx, int dy) {
            return shown[size_t(pointer.y + dy) * 800 + size_t(pointer.x + dx)];
        };
        if (pointer.x == 610) {
            SavePicture("window_builtin_cursor.png", shown, 800, 600);
            EXPECT_TRUE(IsColor(shown[151 * 800 + 201], 64, 64, 64)) << "gone from before";
        }
        EXPECT_TRUE(IsColor(at(1, 1), 0, 0, 0)) << "the tip";
        EXPECT_TRUE(IsColor(at(3, 8), 255, 255, 255)) << "the body";
        EXPECT_TRUE(IsColor(at(0, 0), 64, 64, 64)) << "keyed out";
        EXPECT_TRUE(IsColor(at(20, 4), 64, 64, 64)) << "keyed out";
    }

    // A second SetDisplay leaves the cursor alone.
    boost::shared_ptr<TTexture> red = TTexture::Create(8, 8, false);
    TRenderer::GetInstance()->FillRect(TURect(0, 0, 8, 8), TColor(1, 0, 0, 1), red);
    mPlatform->SetCursor(red, TPoint(1, 1), false);
    mPlatform->SetDisplay(800, 600, false);
    mData->mWindow.WarpMouse(TPoint(300, 300));
    Frame(TColor(0, 0, 0, 1));
    EXPECT_TRUE(IsColor(ReadShown(mData->mWindow.GetWindow(), 800, 600)[300 * 800 + 300], 255,
                        0, 0));
}

TEST_F(PlatformDisplay, EngineCursorFollowsTheMouseAndEmptyCursorsAreIgnored) {
    mPlatform->SetDisplay(800, 600, false);
    boost::shared_ptr<TTexture> red = TTexture::Create(8, 8, false);
    TRenderer::GetInstance()->FillRect(TURect(0, 0, 8, 8), TColor(1, 0, 0, 1), red);
    mPlatform->SetCursor(red, TPoint(1, 1), false);
    mPlatform->SetCursor(boost::shared_ptr<TTexture>(), TPoint(0, 0), false);
    boost::shared_ptr<TTexture> green = TTexture::Create(8, 8, false);
    TRenderer::GetInstance()->FillRect(TURect(0, 0, 8, 8), TColor(0, 1, 0, 1), green);
    mPlatform->SetCursor(green, TPoint(1, 1), true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    mData->mWindow.WarpMouse(TPoint(200, 150));
    Frame(TColor(0, 0, 0, 1));
    std::vector<TColor32> shown = ReadShown(mData->mWindow.GetWindow(), 800, 600);
    SavePicture("window_cursor.png", shown, 800, 600);
    EXPECT_TRUE(IsColor(shown[150 * 800 + 200], 255, 0, 0));
    EXPECT_TRUE(IsColor(shown[157 * 800 + 207], 255, 0, 0));
    EXPECT_TRUE(IsColor(shown[149 * 800 + 200], 0, 0, 0));

    mPlatform->ShowCursor(false);
    Frame(TColor(0, 0, 0, 1));
    EXPECT_TRUE(IsColor(ReadShown(mData->mWindow.GetWindow(), 800, 600)[150 * 800 + 200], 0, 0, 0));
    mPlatform->ShowCursor(true);

    // Outside the content the system cursor comes back. The window covers the whole screen:
    // move it aside first.
    SDL_SetWindowPosition(mData->mWindow.GetWindow(), 300, 300);
    SDL_WarpMouseGlobal(10, 10);
    mPlatform->ShowCursor(true);
    EXPECT_FALSE(mData->IsMouseInContent());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(PlatformDisplay, FrameRateLineEveryFifteenthFrameAtMostOnceASecond) {
    setenv("QUILLOMERE_SHOWFPS", "1", 1);
    mPlatform->SetDisplay(800, 600, false);  // its first frame is frame 1
    TRenderer* renderer = TRenderer::GetInstance();
    auto frames = [&](int n) -> std::string {
        testing::internal::CaptureStderr();
        for (int i = 0; i < n; ++i) {
            mTimer.Advance(20);
            EXPECT_TRUE(renderer->BeginDraw(false));
            renderer->EndDraw(true);
        }
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(frames(13), "");
    EXPECT_EQ(frames(1), "fps: 50.000000\n");  // 15 stamps 20 ms apart
    EXPECT_EQ(frames(30), "");                  // within the second
    mTimer.Advance(1000);
    EXPECT_EQ(frames(14), "");
    EXPECT_EQ(frames(1), "fps: 50.000000\n");
    unsetenv("QUILLOMERE_SHOWFPS");
}

TEST_F(PlatformDisplay, NoFrameRateLineWithoutTheVariable) {
    unsetenv("QUILLOMERE_SHOWFPS");
    mPlatform->SetDisplay(800, 600, false);
    TRenderer* renderer = TRenderer::GetInstance();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 60; ++i) {
        mTimer.Advance(100);
        ASSERT_TRUE(renderer->BeginDraw(false));
        renderer->EndDraw(true);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PlatformDisplay, NoClipboard) {
    mPlatform->SetDisplay(800, 600, false);
    SDL_SetClipboardText("held by the system");
    EXPECT_FALSE(mPlatform->StringToClipboard("text"));
    EXPECT_EQ(mPlatform->StringFromClipboard(), str(""));
}

}  // namespace
