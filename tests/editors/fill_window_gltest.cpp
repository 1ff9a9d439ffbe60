// The fill window on a real window under Xvfb, made by a screen script: its colour over its
// whole client rectangle and nothing beyond it, white without the colour keys, and the same
// after its refresh task refilled the texture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editors/fill_window.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "support/test_display.h"
#include "ui/modal_window.h"
#include "ui/window_fixture.h"
#include "ui/window_manager.h"

namespace {

using qztest::TTestDisplay;

class FillWindowTest : public qztest::WindowTest {
protected:
    void OpenDisplay() override { mDisplay.reset(new TTestDisplay(800, 600)); }
    void CloseDisplay() override { mDisplay.reset(); }

    TFillWindow* Make(std::string const& keys) {
        mManager->AddWindowType("FillWindow", TFillWindow::ClassId());
        TModalWindow* modal = new TModalWindow();
        modal->SetName("fillscreen");
        mManager->PushModal(modal);
        std::string script = "MakeDialog({ FillWindow({ name = 'fill', x = 100, y = 50, w = 300, "
                             "h = 200" + keys + " }) })";
        mManager->DoLuaString(modal, script.c_str());
        return TWindow::GetCast<TFillWindow>(modal->GetChildWindow("fill", -1));
    }

    // "black", "white" or "other" at each point, after the window drew over mid grey.
    std::string Drawn(TFillWindow* fill, std::vector<TPoint> const& points) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0.5f, 0.5f, 0.5f, 1),
                           boost::shared_ptr<TTexture>());
        fill->Draw();
        std::string seen;
        for (TPoint p : points) {
            TColor32 c = TTestDisplay::Pixel(p.x, p.y);
            bool black = c.Red() < 4 && c.Green() < 4 && c.Blue() < 4;
            bool white = c.Red() > 251 && c.Green() > 251 && c.Blue() > 251;
            seen += std::string(seen.empty() ? "" : " ") + (black ? "black" : white ? "white" : "other");
        }
        renderer->EndDraw(true);
        return seen;
    }

    std::unique_ptr<TTestDisplay> mDisplay;
};

// The window draws in its own client coordinates: corners, middle, and one pixel beyond.
std::vector<TPoint> Probes(int w, int h) {
    return {TPoint(0, 0), TPoint(w - 1, 0), TPoint(0, h - 1), TPoint(w - 1, h - 1),
            TPoint(w / 2, h / 2), TPoint(w, h / 2), TPoint(w / 2, h)};
}

TEST_F(FillWindowTest, ItsColourCoversTheClientRectangleAtAnySize) {
    TFillWindow* fill = Make(", r = 0, g = 0, b = 0");
    ASSERT_NE(fill, nullptr);
    EXPECT_FLOAT_EQ(fill->GetColor().a, 1.0f);
    for (TPoint size : {TPoint(300, 200), TPoint(37, 512)}) {
        fill->SetWindowSize(unsigned(size.x), unsigned(size.y));
        EXPECT_EQ(Drawn(fill, Probes(size.x, size.y)),
                  "black black black black black other other")
            << size.x << " x " << size.y;
    }
    // Textures lost and refilled by the platform's refresh: still the window's colour.
    TRenderer::GetInstance()->FillRect(TURect(0, 0, 1, 1), TColor(0.5f, 0.5f, 0.5f, 1),
                                       fill->GetFillTexture());
    ASSERT_NE(fill->GetRefreshTask(), nullptr);
    EXPECT_TRUE(fill->GetRefreshTask()->DoTask());
    EXPECT_EQ(Drawn(fill, Probes(37, 512)), "black black black black black other other");
    mManager->_PopModal();
}

TEST_F(FillWindowTest, WithoutTheColourKeysItIsWhite) {
    TFillWindow* fill = Make("");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(Drawn(fill, Probes(300, 200)), "white white white white white other other");
    mManager->_PopModal();
}

TEST_F(FillWindowTest, TheRefreshTaskLivesAsLongAsTheWindow) {
    std::unique_ptr<TFillWindow> fill(new TFillWindow());
    TTask* task = fill->GetRefreshTask();
    ASSERT_NE(task, nullptr);
    fill.reset();
    // Gone from the platform's list: a second orphaning finds nothing.
    EXPECT_FALSE(TPlatform::GetInstance()->OrphanTextureRefreshListener(task));
}

}  // namespace
