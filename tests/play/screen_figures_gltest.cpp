// The demo's first screens with animation windows, on the demo restaurant under Xvfb with the
// game's customer animations and colours, on a hand-driven timer: the career choices of a
// chair choice point show each chair's look in a customer colour, and the level-over card
// shows a guest of the restaurant cheering or sad by the result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/anim_window.h"
#include "game_window_fixture.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "levels/level_manager.h"
#include "levels/restaurant_settings.h"
#include "people/customer_animations.h"
#include "play/level_over.h"
#include "play/score_manager.h"

namespace {

class ScreenFigures : public qztest::CustomersWindowTest {
protected:
    void SetUp() override {
        CustomersWindowTest::SetUp();
        // As the game's start-up binds the restaurant settings' script functions.
        TRestaurantSettings::Register();
        gSettings->CreateNewUser("Ann");
    }

    // The career choices before level index `level`, slid in.
    TWindow* OpenChoices(int level) {
        gSettings->SetCurrentLevel(level);
        mGame = OpenGame();
        if (!mGame) {
            return nullptr;
        }
        EXPECT_GE(StepUntilTop(TGame::kCareerChoicesScript, 40), 0);
        for (int i = 0; i < 40; ++i) {
            Step();
        }
        return mManager->GetTopModalWindow();
    }
    // Takes the offer and plays the intro through.
    void TakeOffer(TWindow* choices, int offer) {
        mTimer.Advance(100);
        Click(choices->GetChildWindow(("offer" + std::to_string(offer)).c_str(), -1));
        Send(TEvent::kIdle);
        mTimer.Advance(100);
        Click(choices->GetChildWindow("choose", -1));
        Send(TEvent::kIdle);
        ASSERT_GE(StepUntilTop(TGame::kGameModalName), 0);
        PlayThroughIntro(mGame);
    }
    // The level ends with the goal reached or missed; the card counted up.
    TLevelOver* EndLevel(bool won) {
        TScoreManager::TScoreManagerState& s = mGame->GetGameData()->mScoreManager->mState;
        int goal = mGame->GetGameData()->mLevelManager->GetCurrentGoal();
        s.mScore[0] = s.mLevelStartScore[0] + (won ? goal + 10 : 0);
        mGame->EnterLevelOver();
        TWindow* top = mManager->GetTopModalWindow();
        TLevelOver* card =
            top ? TWindow::GetCast<TLevelOver>(top->GetChildWindow("leveloverwin", -1)) : nullptr;
        EXPECT_NE(card, nullptr);
        for (int i = 0; card && i < 400 && card->mStage < TLevelOver::kFinished; ++i) {
            Step();
        }
        return card;
    }
    static TColor32 At(std::vector<TColor32> const& frame, int x, int y) {
        return frame[size_t(y) * 800 + size_t(x)];
    }
    // A pixel of the screen that is close to the colour.
    static bool Near(TColor32 a, TColor const& b, int tolerance = 12) {
        auto close = [tolerance](int channel, float wanted) {
            int w = int(wanted * 255.0f + 0.5f);
            return channel >= w - tolerance && channel <= w + tolerance;
        };
        return close(a.Red(), b.r) && close(a.Green(), b.g) && close(a.Blue(), b.b);
    }
    // How many pixels of the window's area on screen are near the colour.
    static int CountNear(std::vector<TColor32> const& frame, TWindow* window, TColor const& c,
                         int tolerance) {
        TRect rect;
        window->GetWindowRect(&rect);
        int count = 0;
        for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, 600); ++y) {
            for (int x = std::max(rect.left, 0); x < std::min(rect.right, 800); ++x) {
                count += Near(At(frame, x, y), c, tolerance) ? 1 : 0;
            }
        }
        return count;
    }

    TGame* mGame = nullptr;
};

TEST_F(ScreenFigures, TheChairChoicesShowEachChairsLookWithItsCushionInTheColour) {
    // Level index 6 offers choice point 7: chairs 2, 3 and 4.
    TWindow* choices = OpenChoices(6);
    ASSERT_NE(choices, nullptr);
    ASSERT_EQ(TopName(), TGame::kCareerChoicesScript);
    TColor blue = TCustomerSettings::GetCustomerColor(kCustomerBlue);
    std::vector<TColor32> frame = Frame("careerchoices_chair.png");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TAnimWindow* chair = TWindow::GetCast<TAnimWindow>(
            choices->GetChildWindow(("chair" + std::to_string(i)).c_str(), -1));
        ASSERT_NE(chair, nullptr);
        ASSERT_TRUE(chair->mSprite->GetAnimatedTexture());
        EXPECT_TRUE(chair->mTintSprite && chair->mTintSprite->GetAnimatedTexture());
        EXPECT_EQ(chair->mColor, int(kCustomerBlue));
        // The chair's art of the offer's look.
        std::string image = chair->mSprite->GetAnimatedTexture()->GetAnimation().image.c_str();
        EXPECT_NE(image.find("chair" + std::to_string(i + 2) + "_base"), std::string::npos)
            << image;
        TRect rect;
        chair->GetWindowRect(&rect);
        EXPECT_EQ(rect.right - rect.left, 42);
        EXPECT_EQ(rect.bottom - rect.top, 50);
        // The cushion is drawn in the colour, shaded by the tint layer's greys.
        EXPECT_GT(CountNear(frame, chair, blue, 40), 100);
    }
}

TEST_F(ScreenFigures, TheLevelOverCardShowsAGuestCheeringOrSadByTheResult) {
    TWindow* choices = OpenChoices(1);
    ASSERT_NE(choices, nullptr);
    // A decor choice point shows no chair.
    EXPECT_EQ(choices->GetChildWindow("chair0", -1), nullptr);
    TakeOffer(choices, 0);
    TLevelOver* card = EndLevel(true);
    ASSERT_NE(card, nullptr);
    auto guest = [&card](char const* name) {
        return TWindow::GetCast<TCustomerAnimationWindow>(card->GetChildWindow(name, -1));
    };
    TCustomerAnimationWindow* cheering = guest("customerwin");
    TCustomerAnimationWindow* sad = guest("customerlose");
    ASSERT_NE(cheering, nullptr);
    ASSERT_NE(sad, nullptr);
    EXPECT_TRUE(Shown(cheering));
    EXPECT_FALSE(Shown(sad));
    // The restaurant's outfit: the default crowd's caveman.
    ASSERT_TRUE(cheering->mAnimation->GetAnimatedTexture());
    EXPECT_NE(std::string(cheering->mAnimation->GetAnimatedTexture()->GetPath().c_str())
                  .find("customers/default/caveman/"),
              std::string::npos);
    EXPECT_TRUE(cheering->mAnimation->IsPlaying(0));
    TColor blue = TCustomerSettings::GetCustomerColor(kCustomerBlue);
    std::vector<TColor32> frame = Frame("levelover_customer.png");
    EXPECT_GT(CountNear(frame, cheering, blue, 60), 500);
}

TEST_F(ScreenFigures, ALostLevelShowsTheSadGuest) {
    TWindow* choices = OpenChoices(1);
    ASSERT_NE(choices, nullptr);
    TakeOffer(choices, 0);
    TLevelOver* card = EndLevel(false);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(Shown(card->GetChildWindow("customerwin", -1)));
    TCustomerAnimationWindow* sad =
        TWindow::GetCast<TCustomerAnimationWindow>(card->GetChildWindow("customerlose", -1));
    ASSERT_NE(sad, nullptr);
    EXPECT_TRUE(Shown(sad));
    EXPECT_TRUE(sad->mAnimation->IsPlaying(0));
    std::vector<TColor32> frame = Frame("levelover_customer_sad.png");
    EXPECT_GT(CountNear(frame, sad, TCustomerSettings::GetCustomerColor(kCustomerBlue), 60),
              500);
}

}  // namespace
