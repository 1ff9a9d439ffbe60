// The customer editor drawn under Xvfb on a scratch copy of the demo's asset folder
// (build/artifacts/customer_editor.png): a type's values in the fields, its noise option on
// and the art list filled.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editors/customer_editor.h"
#include "editors/editor_lists.h"
#include "graphics/renderer.h"
#include "play/game_window_fixture.h"
#include "support/test_display.h"
#include "ui/button.h"

namespace {

class CustomerEditorDraw : public qztest::GameWindowTest {
protected:
    std::string ResourceFolder() override {
        std::filesystem::copy(std::string(QZ_SOURCE_DIR) + "/assets", mCopy.Join("assets"),
                              std::filesystem::copy_options::recursive);
        return mCopy.Path();
    }
    qztest::TempDir mCopy;
};

TEST_F(CustomerEditorDraw, OneTypeWithItsValuesAndTheArtList) {
    mManager->GetScript()->DoLuaString(
        "return function() DoModal('scripts/editors/customereditor.lua') end", -1, 0);
    TWindow* top = mManager->GetTopModalWindow();
    TCustomerEditor* editor =
        TWindow::GetCast<TCustomerEditor>(top->GetChildWindow("customereditorwindow", -1));
    ASSERT_NE(editor, nullptr);
    editor->IncrementCustomer(1, false);
    EXPECT_EQ(std::string(editor->GetWindowText("customername").c_str()), "hunter");
    TGraphicsWindow* art = TWindow::GetCast<TGraphicsWindow>(top->GetChildWindow("graphicslist", -1));
    ASSERT_NE(art, nullptr);
    EXPECT_GE(art->GetItems().size(), 3u);

    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    mManager->DrawLayer(TWindow::kDrawNormal);
    EXPECT_TRUE(qztest::TTestDisplay::SaveFrame("customer_editor.png", 800, 600));
    // The first art button's face is drawn where the list stands, not the veil's dark.
    TColor32 button = qztest::TTestDisplay::Pixel(8 + 75, 466 + 2);
    TColor32 veil = qztest::TTestDisplay::Pixel(795, 300);
    renderer->EndDraw(true);
    EXPECT_NE(button.Red() * 65536 + button.Green() * 256 + button.Blue(),
              veil.Red() * 65536 + veil.Green() * 256 + veil.Blue());
}

}  // namespace
