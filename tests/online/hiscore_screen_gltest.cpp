// The hiscore screen drawn on a real window under Xvfb with the demo's pictures and font: the
// shipped local-only view after a won level (build/artifacts/hiscores_local.png) and the
// server's view after a submission to the fake server (build/artifacts/hiscores_server.png).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/renderer.h"
#include "hiscore_screen_fixture.h"
#include "online/hiscore_submit.h"
#include "online/hiscore_window.h"
#include "support/test_display.h"
#include "ui/message.h"
#include "base/event.h"
#include "ui/text_edit.h"

namespace {

using qztest::TTestDisplay;

class HiscoreScreenDrawn : public qztest::HiscoreScreenTest {
protected:
    void SetUp() override {
        HiscoreScreenTest::SetUp();
        mDisplay.reset(new TTestDisplay(800, 600));
        mPlatform.AddRasteriser();
    }
    void TearDown() override {
        while (Windows()->GetTopModalWindow() &&
               Windows()->GetTopModalWindow()->GetName() != str("rootscreen")) {
            Windows()->_PopModal();
        }
        Windows()->ClearDestroyedWindows();
        HiscoreScreenTest::TearDown();
        mDisplay.reset();
    }

    // Draws the stack; saved under the name; the pixels, top row first.
    std::vector<TColor32> Frame(char const* save) {
        // An event of the main loop first: it ends a change of the modal stack.
        TEvent idle(TEvent::kIdle, 0, TPoint(0, 0), 0);
        Windows()->HandleEvent(&idle);
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        Windows()->DrawLayer(TWindow::kDrawNormal);
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
        EXPECT_TRUE(TTestDisplay::SaveFrame(save, 800, 600));
        renderer->EndDraw(true);
        return frame;
    }
    // How many pixels of the box are chalk-light on the dark board.
    static int Bright(std::vector<TColor32> const& frame, int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                uint32_t c = frame[size_t(y) * 800 + size_t(x)].value;
                unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                count += (r > 180 && g > 180 && b > 160) ? 1 : 0;
            }
        }
        return count;
    }

    std::unique_ptr<TTestDisplay> mDisplay;
};

TEST_F(HiscoreScreenDrawn, TheLocalTableAsShipped) {
    Catalogue();
    TSettings* settings = Profile("1");
    ASSERT_TRUE(settings->mHiscores->LogScore(4210, false, "lev:7;", nullptr));
    ASSERT_TRUE(settings->mHiscores->LogScore(3900, false, "lev:5;", nullptr));
    THiscore* screen = Open();
    ASSERT_NE(screen, nullptr);
    std::vector<TColor32> frame = Frame("hiscores_local.png");
    // Chalk in the first two rows, none in the third.
    EXPECT_GT(Bright(frame, 130, 192, 330, 226), 20);
    EXPECT_GT(Bright(frame, 130, 226, 330, 260), 20);
    EXPECT_EQ(Bright(frame, 130, 262, 330, 292), 0);
}

TEST_F(HiscoreScreenDrawn, TheServerTableAfterASubmission) {
    StartServer();
    Catalogue();
    TSettings* settings = Profile();
    TQzHiscores* service = settings->mHiscores;
    // Other players' scores on the server first.
    char const* const others[] = {"Bob", "Cleo", "<b>Dan</b>", "Eve", "Finn"};
    int score = 5200;
    for (char const* name : others) {
        service->SetProperty(TQzHiscores::kUserName, name);
        ASSERT_TRUE(service->LogScore(score, false, "lev:6;", nullptr));
        ASSERT_TRUE(service->SubmitData(name, "", false, TQzHiscores::kSubmitAll));
        char message[512];
        while (service->GetServerRequestStatus(message, sizeof message, nullptr) ==
               TQzHiscores::kRequestRunning) {
        }
        score -= 350;
    }
    service->SetProperty(TQzHiscores::kUserName, "Ann");
    ASSERT_TRUE(service->LogScore(4500, false, "lev:8;", nullptr));
    THiscore* screen = Open();
    ASSERT_NE(screen, nullptr);
    Frame("hiscores_local_online.png");
    EXPECT_FALSE(Press(screen, "submit"));
    THiscoreSubmit* dialog = dynamic_cast<THiscoreSubmit*>(Windows()->GetTopModalWindow());
    ASSERT_NE(dialog, nullptr);
    Frame("hiscores_submit.png");
    TMessage send(TMessage::kButtonPress, "submittoserver", nullptr);
    EXPECT_TRUE(dialog->OnMessage(&send));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Windows()->GetTopModalWindow() == dialog &&
           std::chrono::steady_clock::now() < deadline) {
        mTimer.Advance(THiscoreSubmit::kPollMs);
        dialog->DoModalProcess(TTask::kContextIdle);
    }
    ASSERT_NE(Windows()->GetTopModalWindow(), dialog);
    AwaitServer(screen);
    ASSERT_EQ(screen->mState, THiscore::kServerShown);
    EXPECT_TRUE(Shown(screen, "congratulations"));
    std::vector<TColor32> frame = Frame("hiscores_server.png");
    // Six rows of chalk, the seventh empty.
    EXPECT_GT(Bright(frame, 130, 192 + 5 * 34, 330, 226 + 5 * 34), 20);
    EXPECT_EQ(Bright(frame, 130, 194 + 6 * 34, 330, 224 + 6 * 34), 0);
}

}  // namespace
