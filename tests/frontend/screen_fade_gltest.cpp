// The screen fade on a real window under Xvfb: black over the whole 800 x 600 screen at the
// fade's opacity, nothing at 0, and its texture filled black again by its refresh task.
#include <gtest/gtest.h>

#include <memory>

#include "frontend/screen_fade.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "support/test_display.h"
#include "ui/window_fixture.h"

namespace {

using qztest::TTestDisplay;

class FadeDrawTest : public qztest::WindowTest {
protected:
    void OpenDisplay() override { mDisplay.reset(new TTestDisplay(800, 600)); }
    void CloseDisplay() override { mDisplay.reset(); }

    // The red channel at a few points after the fade drew over white.
    std::string Drawn(TScreenFade* fade) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(1, 1, 1, 1),
                           boost::shared_ptr<TTexture>());
        fade->Draw();
        std::string reds;
        for (TPoint p : {TPoint(0, 0), TPoint(400, 300), TPoint(799, 599)}) {
            int red = TTestDisplay::Pixel(p.x, p.y).Red();
            std::string seen = red > 240 ? "white"
                               : red < 15 ? "black"
                               : red > 110 && red < 145 ? "half"
                                                        : std::to_string(red);
            reds += std::string(reds.empty() ? "" : " ") + seen;
        }
        renderer->EndDraw(true);
        return reds;
    }

    std::unique_ptr<TTestDisplay> mDisplay;
};

TEST_F(FadeDrawTest, TheFadeCoversTheScreenAtItsOpacity) {
    std::unique_ptr<TScreenFade> fade(new TScreenFade());
    EXPECT_EQ(Drawn(fade.get()), "white white white");
    fade->SetFade(1.0f);
    EXPECT_EQ(Drawn(fade.get()), "black black black");
    fade->SetFade(0.5f);
    EXPECT_EQ(Drawn(fade.get()), "half half half");
    fade->SetFade(0.0f);
    EXPECT_EQ(Drawn(fade.get()), "white white white");
}

TEST_F(FadeDrawTest, TheRefreshTaskFillsTheTextureBlackAgain) {
    std::unique_ptr<TScreenFade> fade(new TScreenFade());
    TRenderer::GetInstance()->FillRect(TURect(0, 0, 4, 4), TColor(1, 1, 1, 1),
                                       fade->GetFadeTexture());
    fade->SetFade(1.0f);
    EXPECT_EQ(Drawn(fade.get()), "white white white");
    TScreenFadeRefresh refresh(fade.get());
    EXPECT_TRUE(refresh.DoTask());
    EXPECT_EQ(Drawn(fade.get()), "black black black");
}

}  // namespace
