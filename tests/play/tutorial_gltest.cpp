// The tutorial on a real window under Xvfb with the demo's box, arrow and heading font, over
// scripts each test writes: reading the steps, the gating queries, reports marking later
// steps, pass-through and timed steps, stepping back, the end hiding the skip button, and a
// step drawn (kept as build/artifacts/tutorial_step.png).
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "files/string_table.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "platform/platform.h"
#include "play/tutorial.h"
#include "profile/settings.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/text_platform.h"
#include "ui/screen.h"
#include "ui/window.h"
#include "ui/window_manager.h"

namespace {

using qztest::TTestDisplay;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Everything is drawn over this colour. As bytes it is about 40, 89, 76, well away from the black
// of the text.
TColor const kFloor(0.16f, 0.35f, 0.30f, 1);

std::string Demo(std::string const& name) {
    return qztest::ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/" + name);
}

// Builds a string table as spreadsheet XML, one row for each text, with the key in the first cell
// and the text in the second. The texts go in unescaped, so they must not contain markup
// characters.
std::string Sheet() {
    static char const* const rows[][2] = {
        {"tut_seat", "Drag the party to a table."},
        {"tut_order", "Click the table to take the order."},
        {"tut_done", "Well done!"}};
    std::string sheet = "<Workbook><Worksheet Name=\"strings\"><Table>";
    for (auto const& row : rows) {
        sheet += std::string("<Row><Cell><Data Type=\"String\">") + row[0] +
                 "</Data></Cell><Cell><Data Type=\"String\">" + row[1] + "</Data></Cell></Row>";
    }
    return sheet + "</Table></Worksheet></Workbook>";
}

// Pick up, seat at table 3, take the order at any table.
char const kThreeSteps[] =
    "tutorial = {\n"
    " { action = 1, mX = 400, mY = 300, arrow1X = 150, arrow1Y = 450, arrow1Rot = 0,\n"
    "   textName = 'tut_seat' },\n"
    " { action = 2, actionID = 3, mX = 400, mY = 300, textName = 'tut_seat' },\n"
    " { action = 9.7, actionID = -1, mX = 400, mY = 300, textName = 'tut_order' },\n"
    "}\n";

class Tutorial : public testing::Test {
protected:
    // Also called by Start, so it has to work when nothing has been set up yet. The settings and
    // the display go before the platform they were created under.
    void TearDown() override {
        TSettings::DeleteSettings();
        mDisplay.reset();
        mPlatform.reset();
    }

    // A platform whose tutorial script is the text given (none when empty).
    void Start(std::string const& script, std::string const& mpScript = "") {
        // Clears away the previous platform, which lets a test call Start several times. A
        // tutorial built under the old platform must be destroyed before that.
        TearDown();
        qztest::TTextPlatform::Files files;
        for (char const* name : {"fonts/heading.mvec", "fonts/default.mvec", "ui/tutorialbox.png",
                                 "ui/tutorialarrow.png"}) {
            files.push_back({name, Demo(name)});
        }
        files.push_back({"strings.xml", Sheet()});
        // An empty text leaves the file out altogether, which is different from an empty file:
        // this is how the case without a script is made.
        if (!script.empty()) {
            files.push_back({"scripts/tutorial.lua", script});
        }
        if (!mpScript.empty()) {
            files.push_back({"scripts/mptutorial.lua", mpScript});
        }
        mPlatform.reset(new qztest::TTextPlatform(files));
        // The display comes after the platform and the rasteriser after the display. TearDown
        // takes the display and the platform down in reverse.
        mDisplay.reset(new TTestDisplay(kWidth, kHeight));
        mPlatform->AddRasteriser();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->LoadStringTable("strings.xml"));
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager();
        mScreen = new TScreen();
        manager->SetScreen(mScreen);
        mScreen->SetWindowSize(kWidth, kHeight);
        mSkip = new TWindow();
        // The tutorial is given no pointer to this button, so the name is what connects the two.
        mSkip->SetName("skiptutorial");
        mScreen->AdoptChild(mSkip, false);
        // The flag is switched on here so that a test can see the tutorial switch it off at its
        // end.
        mSkip->SetFlags(mSkip->GetFlags() | TWindow::kWindowEnabled);
    }

    std::unique_ptr<qztest::TTextPlatform> mPlatform;
    std::unique_ptr<TTestDisplay> mDisplay;
    // Neither pointer owns its window: the screen is handed to the window manager and the button
    // is adopted by the screen. Start sets both afresh.
    TScreen* mScreen = nullptr;
    TWindow* mSkip = nullptr;
};

TEST_F(Tutorial, StepsAreReadFromTheScriptWithTheirDefaults) {
    Start(kThreeSteps);
    testing::internal::CaptureStderr();
    TTutorial tutorial;
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(tutorial.GetSteps().size(), 3u);
    TTutorialDef const& first = tutorial.GetSteps()[0];
    EXPECT_EQ(first.mAction, kTutorialPickup);
    EXPECT_EQ(first.mActionId, -1);
    EXPECT_FLOAT_EQ(first.mBoxX, 400);
    EXPECT_FLOAT_EQ(first.mArrow1X, 150);
    // The script gives this step one arrow, so the coordinates and rotations of the others stay at
    // -1, the value for a key that is absent.
    EXPECT_FLOAT_EQ(first.mArrow2X, -1);
    EXPECT_FLOAT_EQ(first.mArrow3Rot, -1);
    EXPECT_EQ(first.mGameMode, 0);
    EXPECT_FALSE(first.mDone);
    EXPECT_EQ(tutorial.GetSteps()[1].mActionId, 3);
    EXPECT_EQ(tutorial.GetSteps()[2].mAction, kTutorialOrderTaken);  // 9.7 truncated
    // The first step's text is ready as soon as the tutorial is built, before it is made active.
    EXPECT_STREQ(tutorial.GetText()->GetText().c_str(), "Drag the party to a table.");
    EXPECT_FALSE(tutorial.IsActive());
    // Off, it allows everything.
    EXPECT_TRUE(tutorial.AllowCustomerDropoff(5));
    EXPECT_TRUE(tutorial.AllowQueueUpdate());
    EXPECT_FALSE(tutorial.ForceDropParty());
    // This report matches the first step, but while the tutorial is off it changes nothing.
    tutorial.AdvanceState(kTutorialPickup, -1);
    EXPECT_EQ(tutorial.GetCurrentStep(), 0);
}

TEST_F(Tutorial, ScriptsWithoutStepsGiveNone) {
    struct Case {
        char const* script;
        char const* why;
    };
    Case const cases[] = {
        {"", "no script"},
        {"steps = { { action = 1 } }", "no tutorial table"},
        {"tutorial = 5", "not a table"},
        {"tutorial = { 1, 'two', true }", "entries are not tables"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets a new platform, since the script is read when the tutorial is
        // constructed. The tutorial of the case before has already gone with its scope.
        Start(c.script);
        testing::internal::CaptureStderr();
        TTutorial tutorial;
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(tutorial.GetSteps().empty());
        EXPECT_NE(out.find("Tutorial"), std::string::npos) << out;
    }
    // A bad entry is skipped; a wrong key is named and takes its default.
    Start("tutorial = { 7, { action = 2, actionId = 4 } }");
    testing::internal::CaptureStderr();
    TTutorial tutorial;
    std::string out = testing::internal::GetCapturedStderr();
    // The plain 7 is dropped and only the table after it becomes a step, so that table has index
    // 0.
    ASSERT_EQ(tutorial.GetSteps().size(), 1u);
    // The script spells the key actionId where actionID is expected, so its 4 is not used and the
    // id stays -1.
    EXPECT_EQ(tutorial.GetSteps()[0].mActionId, -1);
    EXPECT_NE(out.find("actionId"), std::string::npos) << out;
    EXPECT_STREQ(tutorial.GetText()->GetText().c_str(), "#####");
}

TEST_F(Tutorial, ATwoPlayerGameReadsItsOwnScript) {
    Start(kThreeSteps, "tutorial = { { action = 17 } }");
    // Must be set before the tutorial is constructed, because that is when the script is chosen.
    // One step instead of three then shows that the two-player script was read.
    gSettings->mMultiplayer = true;
    TTutorial tutorial;
    ASSERT_EQ(tutorial.GetSteps().size(), 1u);
    tutorial.SetActive(true);
    EXPECT_TRUE(tutorial.AllowQueueUpdate());
    EXPECT_FALSE(tutorial.AllowAIPlaceParty());
}

TEST_F(Tutorial, StepsGatePickUpAndDropOff) {
    Start(kThreeSteps);
    TTutorial tutorial;
    tutorial.SetActive(true);
    // Step 0: pick up.
    EXPECT_TRUE(tutorial.AllowCustomerPickup());
    EXPECT_TRUE(tutorial.AllowCustomerDropoff(7));
    // The step's id is -1, which accepts whatever id is reported, here 12.
    EXPECT_TRUE(tutorial.AllowAction(kTutorialPickup, 12));
    EXPECT_FALSE(tutorial.AllowAction(kTutorialSeated, 3));
    tutorial.AdvanceState(kTutorialSeated, 4);  // wrong table: nothing
    EXPECT_EQ(tutorial.GetCurrentStep(), 0);
    tutorial.AdvanceState(kTutorialPickup, 12);  // any id
    EXPECT_EQ(tutorial.GetCurrentStep(), 1);
    // Step 1: seat at table 3 only.
    EXPECT_TRUE(tutorial.AllowCustomerPickup());
    EXPECT_FALSE(tutorial.AllowCustomerDropoff(2));
    EXPECT_TRUE(tutorial.AllowCustomerDropoff(3));
    tutorial.AdvanceState(kTutorialSeated, 2);
    EXPECT_EQ(tutorial.GetCurrentStep(), 1);
    // Letting go of the party steps back to the pick-up.
    tutorial.RevertState(kTutorialPickup);
    // Reverting takes the action of the current step. The current step is the seating, so a
    // reverted pick-up has no effect, while the reverted seating on the next line goes back one
    // step.
    EXPECT_EQ(tutorial.GetCurrentStep(), 1);
    tutorial.RevertState(kTutorialSeated);
    EXPECT_EQ(tutorial.GetCurrentStep(), 0);
    // The pick-up keeps its done mark although it is current again. The mark does not stop it from
    // being completed a second time.
    EXPECT_TRUE(tutorial.GetSteps()[0].mDone);
    tutorial.RevertState(kTutorialPickup);  // the first step stays
    EXPECT_EQ(tutorial.GetCurrentStep(), 0);
    tutorial.AdvanceState(kTutorialPickup, -1);
    tutorial.AdvanceState(kTutorialSeated, 3);
    EXPECT_EQ(tutorial.GetCurrentStep(), 2);
    EXPECT_STREQ(tutorial.GetText()->GetText().c_str(), "Click the table to take the order.");
    // Step 2: no pick-up now.
    EXPECT_FALSE(tutorial.AllowCustomerPickup());
    // Table 2 was refused during the seating step. The current step is not about seating, so it
    // puts no limit on the table.
    EXPECT_TRUE(tutorial.AllowCustomerDropoff(2));
    EXPECT_TRUE(tutorial.AllowAction(kTutorialOrderTaken, 8));
    // The last step ends the tutorial and hides the skip button.
    EXPECT_TRUE(mSkip->GetFlags() & TWindow::kWindowEnabled);
    tutorial.AdvanceState(kTutorialOrderTaken, 8);
    EXPECT_FALSE(tutorial.IsActive());
    EXPECT_FALSE(mSkip->GetFlags() & TWindow::kWindowEnabled);
    EXPECT_TRUE(tutorial.AllowCustomerDropoff(2));
    // Reset goes back to step 0 and leaves the tutorial off.
    tutorial.Reset();
    EXPECT_EQ(tutorial.GetCurrentStep(), 0);
    EXPECT_FALSE(tutorial.IsActive());
    EXPECT_FALSE(tutorial.GetSteps()[0].mDone);
}

TEST_F(Tutorial, ReportsForLaterStepsMarkThemInAdvanceButPickUpsNever) {
    Start(kThreeSteps);
    {
        // The inner block destroys this tutorial before the second Start replaces the display and
        // platform it was built on.
        TTutorial tutorial;
        tutorial.SetActive(true);
        // A seat at table 3 while the pick-up is current marks step 1.
        tutorial.AdvanceState(kTutorialSeated, 3);
        EXPECT_EQ(tutorial.GetCurrentStep(), 0);
        EXPECT_TRUE(tutorial.GetSteps()[1].mDone);
        tutorial.AdvanceState(kTutorialPickup, -1);
        // Completing step 0 also passes over step 1, which was marked in advance, so the position
        // goes from 0 straight to 2.
        EXPECT_EQ(tutorial.GetCurrentStep(), 2);
    }

    // A pick-up never marks a later step.
    Start("tutorial = { { action = 4 }, { action = 1 }, { action = 4 } }");
    TTutorial other;
    other.SetActive(true);
    other.AdvanceState(kTutorialPickup, -1);
    EXPECT_FALSE(other.GetSteps()[1].mDone);
    // A report that completes the current step marks nothing later.
    other.AdvanceState(kTutorialTicketStation, -1);
    // The first and third steps wait for the same action. One report completes the first and is
    // then used up, so the third needs a report of its own.
    EXPECT_EQ(other.GetCurrentStep(), 1);
    EXPECT_FALSE(other.GetSteps()[2].mDone);
    other.AdvanceState(kTutorialTicketStation, -1);
    // The pick-up at step 1 is now current, and this second report does not match it, so it marks
    // step 2 ahead of time. The pick-up that follows then finds nothing left to do and the
    // tutorial ends.
    EXPECT_TRUE(other.GetSteps()[2].mDone);
    other.AdvanceState(kTutorialPickup, -1);
    EXPECT_FALSE(other.IsActive());
}

TEST_F(Tutorial, GameModeFiltersPassThroughAndTimedSteps) {
    char const script[] =
        "tutorial = {\n"
        " { action = 4 },\n"
        " { action = 19 }, { action = 20 }, { action = 21 },\n"
        " { action = 6, gameMode = 1 },\n"
        " { action = 8, gameMode = 2 },\n"
        " { action = 9, gameMode = 3 },\n"
        " { action = 14 },\n"
        " { action = 15 },\n"
        " { action = 26 },\n"
        "}\n";
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Start(script);
        // The script's numbers are one higher than the setting: mode 0 shows the steps marked 1
        // and mode 1 those marked 2. A step without a mark is shown in both.
        gSettings->mGameMode = mode;
        std::unique_ptr<TTutorial> owned(new TTutorial());
        TTutorial& tutorial = *owned;
        tutorial.SetActive(true);
        tutorial.AdvanceState(kTutorialTicketStation, -1);
        // 19 to 21 pass at once; career shows the step marked 1, endless the one marked 2.
        EXPECT_EQ(tutorial.GetCurrentStep(), mode == 0 ? 4 : 5);
        // In mode 0 this completes step 4 and passes over 5 and 6; in mode 1 it completes step 5
        // and passes over 6. Both arrive at the first timed step, 7.
        tutorial.AdvanceState(mode == 0 ? kTutorialFoodStation : kTutorialDishCart, -1);
        // The step marked 3 is never shown.
        ASSERT_EQ(tutorial.GetCurrentStep(), 7);
        // 14 lasts 2 s of play.
        for (int i = 0; i < 62; ++i) {
            tutorial.Update(0.032f);  // 1.984 s
        }
        EXPECT_EQ(tutorial.GetCurrentStep(), 7);
        // The 63rd update brings the total to 2.016 s, past the 2 s limit.
        tutorial.Update(0.032f);
        EXPECT_EQ(tutorial.GetCurrentStep(), 8);
        // 15 lasts 4 s.
        tutorial.Update(3.99f);
        EXPECT_EQ(tutorial.GetCurrentStep(), 8);
        tutorial.Update(0.02f);
        EXPECT_EQ(tutorial.GetCurrentStep(), 9);
        // Play time while off counts for nothing.
        tutorial.SetActive(false);
        tutorial.Update(10);
        tutorial.SetActive(true);
        EXPECT_EQ(tutorial.GetCurrentStep(), 9);
        owned.reset();
    }
}

// Where a frame differs from the floor colour inside an area.
TRect Ink(std::vector<TColor32> const& frame, TRect area, int* count) {
    // The box starts inside out so that the first differing pixel sets all four sides. If there is
    // none it stays that way, so callers must check the count before they use the box.
    TRect box(INT_MAX, INT_MAX, -1, -1);
    *count = 0;
    int const fr = int(kFloor.r * 255), fg = int(kFloor.g * 255), fb = int(kFloor.b * 255);
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            TColor32 p = frame[size_t(y) * kWidth + size_t(x)];
            // The differences of the three channels are added up, which allows for small rounding
            // errors: 10 off in each channel gives 30 and still counts as floor, while 15 in each
            // gives 45 and counts as ink.
            if (std::abs(p.Red() - fr) + std::abs(p.Green() - fg) + std::abs(p.Blue() - fb) < 40) {
                continue;
            }
            ++*count;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            // Right and bottom lie one past the last pixel, so right minus left is the width.
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

TEST_F(Tutorial, TheStepDrawsItsBoxArrowAndTextCentred) {
    Start(kThreeSteps);
    TTutorial tutorial;
    ASSERT_TRUE(tutorial.mBoxImage && tutorial.mArrowImage);
    int const boxW = int(tutorial.mBoxImage->GetWidth());
    int const boxH = int(tutorial.mBoxImage->GetHeight());
    int const arrowW = int(tutorial.mArrowImage->GetWidth());
    int const arrowH = int(tutorial.mArrowImage->GetHeight());
    // Draws one whole frame, the floor first and the tutorial over it, and returns its pixels.
    // They are read, and saved if asked, before EndDraw closes the frame.
    auto draw = [](TTutorial& tutorial, bool save) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), kFloor, boost::shared_ptr<TTexture>());
        EXPECT_TRUE(renderer->Begin2d());
        tutorial.Draw();
        renderer->End2d();
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
        if (save) {
            EXPECT_TRUE(TTestDisplay::SaveFrame("tutorial_step.png", kWidth, kHeight));
        }
        renderer->EndDraw(true);
        return frame;
    };
    int count = 0;
    // Off: nothing.
    Ink(draw(tutorial, false), TRect(0, 0, kWidth, kHeight), &count);
    EXPECT_EQ(count, 0);

    tutorial.SetActive(true);
    std::vector<TColor32> frame = draw(tutorial, true);
    // The line at 420 separates the two pictures: the box is centred on y = 300 and the arrow on y
    // = 450, so each can be measured without the other.
    TRect box = Ink(frame, TRect(0, 0, kWidth, 420), &count);
    ASSERT_GT(count, 0);
    EXPECT_NEAR((box.left + box.right) / 2.0, 400, 3);
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 300, 3);
    EXPECT_LE(box.right - box.left, boxW + 2);
    EXPECT_LE(box.bottom - box.top, boxH + 2);
    TRect arrow = Ink(frame, TRect(0, 420, kWidth, kHeight), &count);
    ASSERT_GT(count, 0);
    // The box must be centred to within 3 pixels, but the arrow's visible part may be off by half
    // the image's size, since its ink need not fill the image evenly.
    EXPECT_NEAR((arrow.left + arrow.right) / 2.0, 150, arrowW / 2.0 + 2);
    EXPECT_NEAR((arrow.top + arrow.bottom) / 2.0, 450, arrowH / 2.0 + 2);
    // The black text lies inside the box less its margin.
    int dark = 0, darkOutside = 0;
    // Leaves a margin of 20 pixels on each side. A box 300 wide would give hw = 130, so its text
    // may cover x from 270 to 529.
    int const hw = (boxW - 40) / 2, hh = (boxH - 40) / 2;
    for (int y = 300 - boxH / 2; y < 300 + boxH / 2; ++y) {
        for (int x = 400 - boxW / 2; x < 400 + boxW / 2; ++x) {
            TColor32 p = frame[size_t(y) * kWidth + size_t(x)];
            // The floor's channels add up to about 205, so a limit of 120 picks out the text and
            // not any floor that shows through.
            if (p.Red() + p.Green() + p.Blue() < 120) {
                bool inside = x >= 400 - hw && x < 400 + hw && y >= 300 - hh && y < 300 + hh;
                // The conditional yields one of the two counters itself, and that one is
                // incremented.
                ++(inside ? dark : darkOutside);
            }
        }
    }
    // Without this lower limit, a text that was not drawn at all would pass the check for dark
    // pixels outside the margin.
    EXPECT_GT(dark, 50);
    EXPECT_EQ(darkOutside, 0);

}

TEST_F(Tutorial, AStepWithoutABoxDrawsNothingButGates) {
    Start("tutorial = { { action = 2, actionID = 1, mX = -1, mY = 300, arrow1X = 100 } }");
    TTutorial hidden;
    hidden.SetActive(true);
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TURect(0, 0, kWidth, kHeight), kFloor, boost::shared_ptr<TTexture>());
    ASSERT_TRUE(renderer->Begin2d());
    // With mX at -1 the step has no box, and its arrow is left out too although arrow1X is given.
    // The whole frame must stay floor.
    hidden.Draw();
    renderer->End2d();
    int count = 0;
    Ink(TTestDisplay::ReadFrame(kWidth, kHeight), TRect(0, 0, kWidth, kHeight), &count);
    renderer->EndDraw(true);
    EXPECT_EQ(count, 0);
    // The undrawn step is still the current one, so seating is held to its table 1.
    EXPECT_FALSE(hidden.AllowCustomerDropoff(2));
    EXPECT_TRUE(hidden.AllowCustomerDropoff(1));
}

}  // namespace
