// The score layer on a real window under Xvfb with the demo's coin animation and heading font:
// a bubble and a tip coin are drawn where their formulas put them, read back frame by frame;
// build/artifacts/score_layer.png and score_layer_tip.png keep two of the frames.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "platform/platform.h"
#include "play/score_manager.h"
#include "play_fixture.h"
#include "profile/settings.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/text_platform.h"

namespace {

using qztest::TTestDisplay;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
TColor const kFloor(0.16f, 0.35f, 0.30f, 1);

std::string Demo(std::string const& name) {
    return qztest::ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/" + name);
}

qztest::TTextPlatform::Files DemoFiles() {
    qztest::TTextPlatform::Files files;
    for (char const* name : {"config/actionpoints.xml", "fonts/heading.mvec", "fonts/default.mvec",
                             "ui/coinflip.anm", "ui/coinflip.png"}) {
        files.push_back({name, Demo(name)});
    }
    files.push_back({"strings.xml", qztest::StringSheet()});
    return files;
}

// Where a frame differs from the floor colour inside an area.
struct TInk {
    int count = 0;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    double cx = 0, cy = 0;
    int white = 0;
};

TInk Ink(std::vector<TColor32> const& frame, TRect area) {
    TInk ink;
    int const fr = int(kFloor.r * 255), fg = int(kFloor.g * 255), fb = int(kFloor.b * 255);
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            TColor32 p = frame[size_t(y) * kWidth + size_t(x)];
            if (std::abs(p.Red() - fr) + std::abs(p.Green() - fg) + std::abs(p.Blue() - fb) < 40) {
                continue;
            }
            ++ink.count;
            ink.cx += x;
            ink.cy += y;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
            if (p.Red() > 230 && p.Green() > 230 && p.Blue() > 230) {
                ++ink.white;
            }
        }
    }
    if (ink.count) {
        ink.cx /= ink.count;
        ink.cy /= ink.count;
    }
    return ink;
}

class ScoreDrawing : public testing::Test {
protected:
    void SetUp() override {
        mPlatform.AddRasteriser();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->mGameClock.Reset();
        gSettings->mGameClock.Start();
    }
    void TearDown() override { TSettings::DeleteSettings(); }

    std::vector<TColor32> DrawFrame(TScoreManager& manager, char const* screenshot = nullptr) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), kFloor, boost::shared_ptr<TTexture>());
        EXPECT_TRUE(renderer->Begin2d());
        manager.Draw();
        renderer->End2d();
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
        if (screenshot) {
            mLastFrameSaved = TTestDisplay::SaveFrame(screenshot, kWidth, kHeight);
        }
        renderer->EndDraw(true);
        return frame;
    }

    qztest::TTextPlatform mPlatform{DemoFiles()};
    TTestDisplay mDisplay{kWidth, kHeight};
    bool mLastFrameSaved = false;
};

TEST_F(ScoreDrawing, ABubbleAndACoinDrawWhereTheyAreAndMove) {
    TScoreManager manager;
    ASSERT_GT(manager.mState.mActionPoints[TScoreManager::kActionTicket], 0);
    ASSERT_TRUE(TAnimatedTexture::Get(TCoinFlip::kAnimation, "", ""));
    manager.ScoreAction(0, TScoreManager::kActionTicket, 200, 300);
    manager.Tip(0, 25, 600, 300);
    ASSERT_EQ(manager.mBubbles.size(), 1u);
    ASSERT_EQ(manager.mCoins.size(), 1u);
    TRect const left(0, 0, 400, kHeight), right(400, 0, kWidth, kHeight);

    // Frame 1: 0.1 s in. The bubble rose 10 px, the coin sqrt(0.2) x 40.
    manager.Update(0.1f);
    std::vector<TColor32> first = DrawFrame(manager);
    TInk bubble1 = Ink(first, left), coin1 = Ink(first, right);
    ASSERT_GT(bubble1.count, 100);
    ASSERT_GT(coin1.count, 200);
    // White letters with their dark outline, centred on the bubble's point.
    EXPECT_GT(bubble1.white, 20);
    EXPECT_NEAR((bubble1.left + bubble1.right) / 2.0, 200, 6);
    EXPECT_NEAR((bubble1.top + bubble1.bottom) / 2.0, 290, 12);
    EXPECT_LT(bubble1.right - bubble1.left, 200);
    // The coin's registration point lies low in its frame, at the coin's point.
    float coinY1 = 300 - std::sqrt(0.2f) * 40;
    EXPECT_NEAR((coin1.left + coin1.right) / 2.0, 600, 4);
    EXPECT_LE(coin1.top, coinY1 - 20);
    EXPECT_GE(coin1.bottom, coinY1 - 4);
    EXPECT_LE(coin1.bottom, coinY1 + 12);
    EXPECT_LE(coin1.right - coin1.left, 40);

    // Frame 2: 0.4 s in. The bubble rose 30 px more, the coin to sqrt(0.8) x 40.
    manager.Update(0.3f);
    std::vector<TColor32> second = DrawFrame(manager, "score_layer.png");
    TInk bubble2 = Ink(second, left), coin2 = Ink(second, right);
    ASSERT_GT(bubble2.count, 100);
    ASSERT_GT(coin2.count, 200);
    EXPECT_NEAR(bubble2.cy - bubble1.cy, -30, 1.5);
    EXPECT_NEAR(bubble2.cx - bubble1.cx, 0, 1.5);
    float coinY2 = 300 - std::sqrt(0.8f) * 40;
    EXPECT_NEAR(coin2.bottom - coin1.bottom, coinY2 - coinY1, 2);
    EXPECT_NEAR((coin2.left + coin2.right) / 2.0, 600, 4);
    EXPECT_TRUE(mLastFrameSaved);

    // Landed: the coin is gone and its green bubble stands at the landing point, not aged by
    // the 0.6 s step that landed it; the next step bounces it up, 30 px in 0.3 s.
    mLastFrameSaved = false;
    manager.Update(0.6f);
    EXPECT_TRUE(manager.mCoins.empty());
    std::vector<TColor32> third = DrawFrame(manager, "score_layer_tip.png");
    EXPECT_TRUE(mLastFrameSaved);
    TInk tip = Ink(third, right);
    ASSERT_GT(tip.count, 100);
    EXPECT_NEAR((tip.left + tip.right) / 2.0, 600, 6);
    EXPECT_NEAR((tip.top + tip.bottom) / 2.0, 300, 12);
    EXPECT_EQ(Ink(third, left).count, 0);  // the ticket's bubble has lived its 0.75 s
    manager.Update(0.3f);
    TInk risen = Ink(DrawFrame(manager), right);
    ASSERT_GT(risen.count, 100);
    EXPECT_NEAR(risen.cy - tip.cy, -30, 1.5);
    EXPECT_NEAR(risen.cx - tip.cx, 0, 1.5);
}

}  // namespace
