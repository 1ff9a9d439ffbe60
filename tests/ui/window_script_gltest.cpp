// The window script's drawing function on a real display: "FillRect" fills at once, cut to
// the screen, with the rectangle normalised.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/asset_files.h"
#include "support/test_display.h"
#include "ui/image.h"
#include "window_fixture.h"

namespace {

// These tests run Lua text through the window script and check its effect on a real display, by
// pixels read back or by the state of the windows it made. The fixture's two hooks create and
// destroy the display that mDisplay owns. The fill test reads its pixels between BeginDraw and
// EndDraw, while the image test opens no frame and looks only at sizes and load states.
class WindowScriptDrawTest : public qztest::WindowTest {
protected:
    void OpenDisplay() override { mDisplay.reset(new qztest::TTestDisplay(kWidth, kHeight)); }
    void CloseDisplay() override { mDisplay.reset(); }

    std::unique_ptr<qztest::TTestDisplay> mDisplay;
};

// Alpha is left out, so the comparisons cover colour only.
std::string Rgb(TColor32 pixel) {
    return std::to_string(pixel.Red()) + "," + std::to_string(pixel.Green()) + "," +
           std::to_string(pixel.Blue());
}

TEST_F(WindowScriptDrawTest, FillRectFillsAtOnceInsideTheScreen) {
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    // A black base gives the pixels outside the fills a known value.
    renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1),
                       boost::shared_ptr<TTexture>());
    TURect clipBefore = renderer->GetClippingRectangle();
    // Corners given the wrong way round; a rectangle reaching past the screen; a negative
    // edge held at 0; a colour with missing components.
    Script()->DoLuaString("FillRect({30, 40, 10, 20}, {1, 0, 0, 1}) "
                          "FillRect({600, 400, 900, 700}, {0, 0, 1, 1}) "
                          "FillRect({-5, 100, 5, 110}, {0, 1})",
                          -1, 0);
    EXPECT_EQ(qztest::RectText(renderer->GetClippingRectangle()), qztest::RectText(clipBefore));
    // {30, 40, 10, 20} becomes 10,20 to 30,40 with right and bottom exclusive: 29,39 is the last
    // red pixel.
    EXPECT_EQ(Rgb(qztest::TTestDisplay::Pixel(10, 20)), "255,0,0");
    EXPECT_EQ(Rgb(qztest::TTestDisplay::Pixel(29, 39)), "255,0,0");
    EXPECT_EQ(Rgb(qztest::TTestDisplay::Pixel(30, 40)), "0,0,0");
    EXPECT_EQ(Rgb(qztest::TTestDisplay::Pixel(639, 479)), "0,0,255");
    EXPECT_EQ(Rgb(qztest::TTestDisplay::Pixel(599, 399)), "0,0,0");
    // Only the left edge moves, from -5 to 0, so columns 0 to 4 are green and 5 stays black.
    EXPECT_EQ(Rgb(qztest::TTestDisplay::Pixel(0, 105)), "0,255,0");
    EXPECT_EQ(Rgb(qztest::TTestDisplay::Pixel(5, 105)), "0,0,0");
    qztest::TTestDisplay::SaveFrame("window_script_fillrect.png", kWidth, kHeight);
    renderer->EndDraw(true);
}

TEST_F(WindowScriptDrawTest, ImagesTakeTheirTextureByName) {
    std::filesystem::create_directories(mRoot.Join("res/assets/images"));
    ASSERT_TRUE(qztest::WritePng(mRoot.Join("res/assets/images/pic.png"), 40, 20,
                                 std::vector<TColor32>(800, TColor32(255, 0, 0, 255))));
    // The scan has to follow the writing of the picture for the script to find it by name.
    TFile::ScanForResources();
    auto lua = [this](char const* text) {
        Script()->DoLuaString(text, -1, 1);
        return std::string(Script()->PopString().c_str());
    };
    lua("PushModal('pictures') MakeDialog{ Bitmap{ name = 'pic' }, Window{ name = 'plain' } }");
    auto* image = TWindow::GetCast<TImage>(mManager->GetTopModalWindow()->GetChildWindow("pic", 1));
    ASSERT_NE(image, nullptr);
    // The Bitmap was made without a picture, so the window exists before its texture.
    EXPECT_EQ(lua("return tostring(ImageLoaded('pic'))"), "false");
    lua("_SetBitmap('pic', 'images/pic.png', 0.5)");
    EXPECT_EQ(lua("return tostring(ImageLoaded('pic'))"), "true");
    // Scale 0.5 turns the 40 by 20 picture into a 20 by 10 window.
    EXPECT_EQ(image->GetWindowWidth(), 20u);
    EXPECT_EQ(image->GetWindowHeight(), 10u);
    EXPECT_EQ(lua("return tostring(ImageLoaded('plain')) .. tostring(ImageLoaded('nobody'))"),
              "falsefalse");
    lua("_SetBitmap('plain', 'images/pic.png', 1)");  // no image window: nothing
    // Taking the picture at scale 1 would have made it 40 wide.
    EXPECT_EQ(mManager->GetTopModalWindow()->GetChildWindow("plain", 1)->GetWindowWidth(), 0u);
}

}  // namespace
