// The credits on a real window under Xvfb, on a timer moved by hand: the entries' mark-up,
// the three texts laid out from files written here, the loop of the scroll, the mended
// styles, and the text moving up between two frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/credits.h"
#include "frontend/game_window_types.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "support/test_display.h"
#include "support/test_platform.h"
#include "ui/window_fixture.h"

namespace {

using qztest::TTestDisplay;

// Builds credits windows from Lua styles and text files written into a test resource root, then
// checks them through their text graphics, their scroll position and pixels read back from a real
// display. SetUp copies the assets and pushes the modal that Make fills, WriteCredits has to run
// before the Make that reads its file, and Frame draws the window and so starts its scroll clock.
// After that, time passes only where a test advances mTimer, which makes the expected scroll
// positions exact fractions of the style's time.
class CreditsTest : public qztest::WindowTest {
protected:
    void OpenDisplay() override {
        mDisplay.reset(new TTestDisplay(kWidth, kHeight));
        // The glyphs are drawn by the platform's rasteriser, as after the first display set-up.
        mData->mVecDraw = new TQzMiniVecDraw();
        // Calibration follows the creation of the display, and both come before any text is laid
        // out or drawn.
        mData->mVecDraw->Calibrate();
    }
    void CloseDisplay() override {
        // Pops whatever a test left on top, but stops at mScreen, which is not popped here. The
        // destroyed windows are then cleared while the display still exists, and only afterwards
        // is the display released.
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        mDisplay.reset();
    }
    void SetUp() override {
        qztest::WindowTest::SetUp();
        // The real assets are copied into the test's own root, so a test can add or omit files
        // such as thanks.txt without touching the source tree. The rescan must come after the
        // writes for the new files to be found.
        for (char const* name : {"fonts/default.mvec", "fx/credits.lua", "fx/spark.png"}) {
            mRoot.WriteFile(std::string("res/assets/") + name, Read(name));
        }
        qztest::TTestPlatform::Rescan();
        RegisterGameWindowTypes();
        mModal = Push("screen", 0, 0, kWidth, kHeight);
    }
    // Returns the bytes unchanged because the file is opened in binary mode. A file that cannot be
    // opened gives an empty string, not a failure.
    static std::string Read(std::string const& name) {
        std::ifstream in(QZ_SOURCE_DIR "/assets/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void WriteCredits(std::string const& text) {
        mRoot.WriteFile("res/assets/thanks.txt", text);
        qztest::TTestPlatform::Rescan();
    }
    // The credits window of the style (keys of a Lua table), filling the screen.
    TCredits* Make(std::string const& keys) {
        // The keys are pasted into the table after the fixed ones, so they must be valid Lua
        // fields separated by commas. The window is then looked up by the name 'credits', so a
        // test making several in a row renames the earlier one first.
        mManager->DoLuaString(mModal, ("MakeDialog({ CreditsWindow({ name = 'credits', "
                                       "x = 0, y = 0, w = " +
                                       std::to_string(kWidth) + ", h = " +
                                       std::to_string(kHeight) + ", " + keys + " }) })")
                                          .c_str());
        TCredits* credits = TWindow::GetCast<TCredits>(mModal->GetChildWindow("credits", -1));
        // EXPECT does not leave the function, so null can be returned and callers assert on the
        // result before using it.
        EXPECT_NE(credits, nullptr) << keys;
        return credits;
    }
    std::vector<TColor32> Frame(char const* picture = nullptr) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        // Only the normal layer is drawn, over a black fill, so bright pixels come from the
        // windows. The frame is read back, and saved if a picture name is given, before EndDraw.
        mManager->DrawLayer(TWindow::kDrawNormal);
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
        if (picture) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(picture, kWidth, kHeight));
        }
        renderer->EndDraw(true);
        return frame;
    }
    // The highest row with bright text in the columns from left to right; -1 when none.
    static int TopTextRow(std::vector<TColor32> const& frame, int left, int right) {
        for (int y = 0; y < int(kHeight); ++y) {
            for (int x = left; x < right; ++x) {
                TColor32 c = frame[size_t(y) * kWidth + size_t(x)];
                // All three channels must exceed 200, which picks out white text and skips
                // coloured headers: a header red of 0.75 is about 191 and fails.
                if (c.Red() > 200 && c.Green() > 200 && c.Blue() > 200) {
                    return y;
                }
            }
        }
        return -1;
    }
    static int Lines(std::string const& text) {
        return int(std::count(text.begin(), text.end(), '\n'));
    }

    std::unique_ptr<TTestDisplay> mDisplay;
    TWindow* mModal = nullptr;
};

// The cases show that blanks are trimmed at the ends but kept inside, that each bracket is
// replaced on its own, so a lone ']' still yields a closing tag, and that an empty or blank line
// still yields a line feed.
TEST_F(CreditsTest, AnEntryBecomesMarkedUpText) {
    struct Case {
        char const* line;
        char const* colour;
        char const* text;
    } const cases[] = {
        {"[Sound]", "ffffffff", "<font color='ffffffff'>Sound</font>\n"},
        {"Crew", "ffffffff", "Crew\n"},
        {" \t Studio  B \t ", "ffffffff", "Studio  B\n"},
        {"Art]work", "c0503cff", "Art</font>work\n"},
        {"[Head] and [more]", "00000080",
         "<font color='00000080'>Head</font> and <font color='00000080'>more</font>\n"},
        {"", "ffffffff", "\n"},
        {" \t ", "ffffffff", "\n"},
    };
    for (Case const& c : cases) {
        std::string line = c.line;
        // CreditLine is handed a writable, null-terminated copy instead of the string literal.
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        EXPECT_EQ(std::string(CreditLine(buffer.data(), c.colour).c_str()), c.text)
            << "'" << c.line << "'";
    }
}

TEST_F(CreditsTest, TheFileFillsThreeTextsOfEqualLength) {
    // 1500 bytes without a line end read as two lines: the reader's buffer holds 1023.
    WriteCredits("[Sound]|Crew\r\nA line across\n\n[Art] | the [team]\n" +
                 std::string(1500, 'x') + "\nlast without end");
    TCredits* credits = Make("file = 'thanks.txt', time = 60000, fontsize = 20, "
                             "columngap = 40, columnwidth = 260, "
                             "headercolor = { 0.5, 0.25, 1, 1 }");
    ASSERT_NE(credits, nullptr);
    std::string left = credits->GetLeftText()->GetText().c_str();
    std::string right = credits->GetRightText()->GetText().c_str();
    std::string full = credits->GetFullText()->GetText().c_str();
    // A leading line feed, seven lines, then the window's height in lines.
    std::string tail(kHeight / 20, '\n');
    // The header colour is written as hex with fractions cut off: 0.5 * 255 = 127.5 gives 7f and
    // 0.25 * 255 = 63.75 gives 3f.
    EXPECT_EQ(left, "\n<font color='7f3fffff'>Sound</font>\n\n\n<font color='7f3fffff'>Art</font>"
                    "\n\n\n\n" + tail);
    EXPECT_EQ(right, "\nCrew\n\n\nthe <font color='7f3fffff'>team</font>\n\n\n\n" + tail);
    EXPECT_EQ(full, "\n\nA line across\n\n\n" + std::string(1023, 'x') + "\n" +
                        std::string(477, 'x') + "\nlast without end\n" + tail);
    // Equal line counts keep the three texts level with each other while they scroll.
    EXPECT_EQ(Lines(left), Lines(right));
    EXPECT_EQ(Lines(left), Lines(full));
    // Half the left text's height: it is prefixed and ends in empty lines.
    TRect bounds;
    credits->GetLeftText()->GetTextBounds(&bounds, 1.0f);
    EXPECT_GT(bounds.bottom, 0);
    EXPECT_EQ(credits->GetScrollDistance(), bounds.bottom / 2);

    // Without its file only the empty lines are left.
    TCredits* none = Make("file = 'missing.txt', time = 60000, fontsize = 20");
    ASSERT_NE(none, nullptr);
    for (TTextGraphic* text : {none->GetLeftText(), none->GetRightText(), none->GetFullText()}) {
        EXPECT_EQ(std::string(text->GetText().c_str()), "\n" + tail);
    }
}

TEST_F(CreditsTest, TheScrollPausesRunsAMinuteAndStartsAgain) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "Entry " + std::to_string(i) + "|Name " + std::to_string(i) + "\n";
    }
    WriteCredits(text);
    TCredits* credits = Make("file = 'thanks.txt', time = 60000, intropause = 2000, "
                             "fontsize = 16, columngap = 40, columnwidth = 260");
    ASSERT_NE(credits, nullptr);
    // The scroll distance is in pixels, so dividing by the font size of 16 gives the lines covered
    // by one full pass.
    float const last = float(credits->GetScrollDistance()) / 16;
    ASSERT_GT(last, 10.0f);
    EXPECT_EQ(credits->GetFirstLine(), 0.0f);
    mTimer.Advance(5000);  // nothing runs before the first draw
    Frame();
    // The pause of 2000 ms comes first, then the 60000 ms run: at 32000 the run is 30000 / 60000
    // through, so half the lines have passed. At 62000 it restarts without a second pause, so
    // 63000 is already 1000 / 60000, a sixtieth.
    struct Step {
        unsigned at;  // ms since the first draw
        float line;
    } const steps[] = {
        {0, 0}, {1000, 0}, {2000, 0}, {32000, last / 2}, {61999, last * 59999 / 60000},
        {62000, 0}, {63000, last / 60}, {92000, last / 2},
    };
    unsigned now = 0;
    for (Step const& step : steps) {
        // Steps are absolute times and must ascend, because the unsigned difference would wrap
        // otherwise. No frame is drawn between them, so the position follows the timer and not the
        // number of draws.
        mTimer.Advance(step.at - now);
        now = step.at;
        EXPECT_NEAR(credits->GetFirstLine(), step.line, 0.01f) << step.at << " ms";
    }
}

TEST_F(CreditsTest, AStyleWithoutTimeOrFontSizeIsMended) {
    WriteCredits("[Sound]|Crew\nThanks\n");
    struct Case {
        char const* keys;
        char const* named;
    } const cases[] = {
        {"time = 0, fontsize = 16", "\"time\""},
        {"fontsize = 16", "\"time\""},
        {"time = 60000, fontsize = 0", "\"fontsize\""},
        {"time = 60000, fontsize = -4", "\"fontsize\""},
    };
    for (Case const& c : cases) {
        // Capturing starts before the window is made, so a message counts whether it comes from
        // creation or from drawing.
        testing::internal::CaptureStderr();
        TCredits* credits = Make(std::string("file = 'thanks.txt', columnwidth = 200, ") + c.keys);
        ASSERT_NE(credits, nullptr);
        // Several frames at different times show that the mended style is reported once, not again
        // with every draw.
        for (int i = 0; i < 3; ++i) {
            Frame();
            mTimer.Advance(700);
        }
        std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << c.keys << ": " << logged;
        EXPECT_NE(logged.find(c.named), std::string::npos) << c.keys << ": " << logged;
        // Renamed so that the next case's lookup of 'credits' finds its own window and not this
        // one.
        mModal->GetChildWindow("credits", -1)->SetName("old");
    }
    // A good style writes nothing.
    testing::internal::CaptureStderr();
    ASSERT_NE(Make("file = 'thanks.txt', time = 1000, fontsize = 16"), nullptr);
    Frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(CreditsTest, TheTextMovesUpOverTheParticles) {
    std::string text = "[Zarnoby Pellmoor]\n\n";
    for (int i = 0; i < 30; ++i) {
        text += "[Role " + std::to_string(i) + "]|Person " + std::to_string(i) + "\n";
    }
    WriteCredits(text);
    TCredits* credits = Make("file = 'thanks.txt', time = 20000, intropause = 500, "
                             "fontsize = 22, columngap = 40, columnwidth = 260, "
                             "headercolor = { 0.75, 0.31, 0.24, 1 }");
    ASSERT_NE(credits, nullptr);
    // This draw starts the clock. The next frame, at 1500 ms, is 1000 ms past the pause, or 5% of
    // the 20000 ms run; the last one, at 3660 ms, is 15.8% through, so the scroll has not wrapped
    // between them.
    Frame();
    mTimer.Advance(1500);
    std::vector<TColor32> first = Frame();
    mTimer.Advance(2000);
    for (int i = 0; i < 10; ++i) {
        mTimer.Advance(16);
        // The animation task is called by hand in steps of 16 ms, since this test does not run the
        // task list.
        credits->OnTaskAnimate();
    }
    std::vector<TColor32> second = Frame("credits.png");
    // The right column's names are white: their top row rose.
    int before = TopTextRow(first, kWidth / 2 + 20, kWidth);
    int after = TopTextRow(second, kWidth / 2 + 20, kWidth);
    ASSERT_GE(before, 0);
    // Without this check a frame with no bright text would give -1, and the comparison below would
    // pass for the wrong reason.
    ASSERT_GE(after, 0);
    EXPECT_LT(after, before);
}

}  // namespace
