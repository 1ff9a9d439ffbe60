// The cross-sell dialog as a script makes it: its texts, hidden slots and moved decoration
// from data files written here, and its links handed to a recording browser.
#include "ui/xsell_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/file.h"
#include "ui/text.h"
#include "widget_fixture.h"

namespace {

// Upper bound for the polling in Opened. At 10 ms a step that is at most 1000 looks at the log; a
// browser that starts promptly costs far less.
constexpr int kLaunchTimeoutMs = 10000;

// Each test goes through the same order: WriteData, then Open, then SetUpXSell, and after that it
// looks the windows up by name. The data has to be in place before SetUpXSell, because the texts
// and hidden slots are checked against it straight afterwards.
class XSellWindowTest : public qztest::WidgetTest {
protected:
    void TearDown() override {
        // PATH belongs to the whole process, so a test that called RecordBrowser must put it back
        // or later tests would still find the recording script. An empty mOldPath means there is
        // nothing to restore.
        if (!mOldPath.empty()) {
            setenv("PATH", mOldPath.c_str(), 1);
        }
        WidgetTest::TearDown();
    }

    void WriteData(std::string const& xml) {
        mRoot.WriteFile("res/assets/xsell/xsell.xml", xml);
        // The rescan follows the write so that the file layer takes notice of a file that appeared
        // while the test was running.
        TFile::ScanForResources();
    }

    // The dialog on a modal of its own: the window at (30, 20), seven description texts and
    // buttons, the two centred lines, and the decoration but "sitelogo".
    TXSellWindow* Open() {
        std::string script = "MakeDialog({ XSellWindow({ name = 'xsell', x = 30, y = 20, "
                             "w = 500, h = 400, "
                             "Text({ name = 'centertext1', w = 200, h = 20, label = 'c1' }), "
                             "Text({ name = 'centertext2', w = 200, h = 20, label = 'c2' }), "
                             "Window({ name = 'korvanithlogo', x = 11, y = 7, w = 31, h = 17 }),"
                             "Window({ name = 'gamesite', x = 200, y = 300, w = 60, h = 20 }),";
        // The rows are 30 apart, so n = 1 sits at y = 30 and n = 7 at y = 210. Every piece ends in
        // a comma, which Lua allows before the closing brace of a table.
        for (int n = 1; n <= 7; ++n) {
            std::string k = std::to_string(n);
            script += "Text({ name = 'descrip" + k + "', y = " + std::to_string(n * 30) +
                      ", w = 300, h = 20, label = 'd' }), Button({ name = 'xsellbutton" + k +
                      "', x = 320, y = " + std::to_string(n * 30) + ", w = 41, h = 21 }),";
        }
        script += "}) })";
        // The modal is pushed first because the script runs against the top modal window, and the
        // dialog is then looked up among that window's children.
        Push("xselldialog", 0, 0, kWidth, kHeight);
        mManager->DoLuaString(mManager->GetTopModalWindow(), str(script.c_str()));
        TXSellWindow* window = TWindow::GetCast<TXSellWindow>(
            mManager->GetTopModalWindow()->GetChildWindow("xsell", -1));
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns one. Callers stop on null with their own ASSERT_NE.
        EXPECT_NE(window, nullptr);
        return window;
    }
    void SetUpXSell() {
        // Capturing around this one call keeps mLogged to what SetupXSell itself wrote.
        testing::internal::CaptureStderr();
        Run("SetupXSell()");
        mLogged = testing::internal::GetCapturedStderr();
    }

    TWindow* Find(char const* name) {
        return mManager->GetTopModalWindow()->GetChildWindow(name, -1);
    }
    // An absent window counts as not shown, just like one whose enabled flag is cleared.
    bool Shown(std::string const& name) {
        TWindow* window = Find(name.c_str());
        return window && (window->GetFlags() & TWindow::kWindowEnabled) != 0;
    }
    std::string Text(std::string const& name) {
        TText* text = TWindow::GetCast<TText>(Find(name.c_str()));
        // A window that is missing or is no TText yields a marker, so the comparison fails with
        // readable output instead of following a null pointer.
        return text ? text->GetText().c_str() : "<none>";
    }
    // Subtracting the parent's corner makes the result independent of where the dialog stands on
    // the screen. The window must exist and have a parent.
    std::string Place(char const* name) {
        TWindow* window = Find(name);
        TWindow* parent = window->GetParent();
        TRect rect, outer;
        window->GetWindowRect(&rect);
        parent->GetWindowRect(&outer);
        return std::to_string(rect.left - outer.left) + "," + std::to_string(rect.top - outer.top);
    }

    // A recording xdg-open first on PATH: each start appends its argument to a log.
    void RecordBrowser() {
        // The quoted "$@" passes an address through unchanged, and printf ends each with a
        // newline, which is what Opened counts.
        mBin.WriteFile("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" +
                                       mBin.Join("arguments") + "'\n");
        ASSERT_EQ(chmod(mBin.Join("xdg-open").c_str(), 0700), 0);
        mOldPath = getenv("PATH") ? getenv("PATH") : "";
        // Only the front of PATH changes; the old entries stay behind it, so other programs are
        // still found.
        setenv("PATH", (mBin.Path() + ":" + mOldPath).c_str(), 1);
    }
    // The addresses the browser was started with, once it holds `count` of them: a real
    // process takes a moment to start.
    std::string Opened(int count) {
        std::string log;
        for (int waited = 0; waited < kLaunchTimeoutMs; waited += 10) {
            log = std::filesystem::exists(mBin.Join("arguments")) ? mBin.ReadFile("arguments")
                                                                  : "";
            if (std::count(log.begin(), log.end(), '\n') >= count) {
                break;
            }
            usleep(10000);
        }
        return log;
    }

    std::string mLogged;
    qztest::TempDir mBin;
    // Empty until RecordBrowser runs; TearDown uses that to tell whether PATH was replaced.
    std::string mOldPath;
};

TEST_F(XSellWindowTest, ThreeGamesFillTheirSlotsAndTheRestAreHidden) {
    // The games are deliberately mixed with other elements: slots follow the order among the
    // gameinfo elements alone. The second game has a doubled space, which must survive, and no
    // link text.
    WriteData("<xsell>"
              "<gameinfo description=\"Bake bread\" linktext=\"More\" link=\"https://a.example/1\"/>"
              "<sitelink link=\"https://site.example/\"/>"
              "<gameinfo description=\"Sail  away\" link=\"https://a.example/2\"/>"
              "<centertext text1=\"Our games\" text2=\"Have fun\"/>"
              "<gameinfo description=\"Grow roses\" linktext=\"See it\" link=\"https://a.example/3\"/>"
              "</xsell>");
    ASSERT_NE(Open(), nullptr);
    SetUpXSell();
    EXPECT_EQ(Text("descrip1"), "Bake bread <u><font color=\"003cff\"><a id='xsellbutton1'>More"
                                "</a></font></u>");
    // Without link text the description gets no anchor, yet the loop below still expects the
    // slot's button to be shown.
    EXPECT_EQ(Text("descrip2"), "Sail  away");
    EXPECT_EQ(Text("descrip3"), "Grow roses <u><font color=\"003cff\"><a id='xsellbutton3'>"
                                "See it</a></font></u>");
    for (int n = 1; n <= 7; ++n) {
        std::string k = std::to_string(n);
        EXPECT_EQ(Shown("descrip" + k), n <= 3) << k;
        EXPECT_EQ(Shown("xsellbutton" + k), n <= 3) << k;
    }
    EXPECT_EQ(Text("centertext1"), "Our games");
    EXPECT_EQ(Text("centertext2"), "Have fun");
    EXPECT_TRUE(Shown("gamesite"));

    // Each old top-left corner becomes the centre, by integer halves; no "sitelogo" is fine.
    EXPECT_EQ(Place("xsellbutton1"), "300,20");   // (320 - 41 / 2, 30 - 21 / 2)
    EXPECT_EQ(Place("xsellbutton7"), "300,200");  // hidden ones move too
    EXPECT_EQ(Place("korvanithlogo"), "-4,-1");   // (11 - 31 / 2, 7 - 17 / 2)
    // (200 - 60 / 2, 300 - 20 / 2)
    EXPECT_EQ(Place("gamesite"), "170,290");
}

TEST_F(XSellWindowTest, WithoutUsableDataEverySlotIsHidden) {
    // The order matters: "missing" must come first, because the later cases write the data file
    // and nothing removes it between cases.
    struct Case {
        char const* name;
        char const* xml;  // null: no file
    } const cases[] = {
        {"missing", nullptr},
        {"not xml", "this is no offer at all"},
        {"another root", "<offers><gameinfo description=\"x\" link=\"https://a.example\"/></offers>"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.xml) {
            WriteData(c.xml);
        }
        ASSERT_NE(Open(), nullptr);
        SetUpXSell();
        for (int n = 1; n <= 7; ++n) {
            EXPECT_FALSE(Shown("descrip" + std::to_string(n)));
            EXPECT_FALSE(Shown("xsellbutton" + std::to_string(n)));
        }
        // The script's own label is still there, so unusable data leaves the centred lines alone.
        EXPECT_EQ(Text("centertext1"), "c1");
        EXPECT_NE(mLogged.find("XSell: no games"), std::string::npos) << mLogged;
        // Removes this case's dialog, so that the next round builds and inspects a fresh one.
        mManager->_PopModal();
    }
}

TEST_F(XSellWindowTest, LinksOpenInTheBrowserAndOnlyTheSevenGamesCount) {
    std::string xml = "<xsell><sitelink link=\"https://site.example/home\"/>";
    // Nine games are two more than there are slots, so games 8 and 9 have addresses in the data
    // but must not be reachable.
    for (int n = 1; n <= 9; ++n) {
        // The fifth game has no address.
        std::string link = n == 5 ? "" : "https://game.example/" + std::to_string(n);
        xml += "<gameinfo description=\"Game " + std::to_string(n) + "\" link=\"" + link + "\"/>";
    }
    WriteData(xml + "</xsell>");
    ASSERT_NE(Open(), nullptr);
    SetUpXSell();
    EXPECT_EQ(Text("descrip7"), "Game 7");
    EXPECT_NE(mLogged.find("more than 7 games"), std::string::npos) << mLogged;
    RecordBrowser();

    // The first three numbers lie outside the seven games and must be turned away as having no
    // link. Number 5 is in range but its address is empty, so it gets as far as the browser call
    // and is refused there.
    for (char const* call : {"LaunchGameLink(8)", "LaunchGameLink(9)", "LaunchGameLink(-1)",
                             "LaunchGameLink(5)"}) {
        testing::internal::CaptureStderr();
        Run(call);
        std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_NE(logged.find(std::string(call) == "LaunchGameLink(5)" ? "OpenBrowser refused"
                                                                         : "no game link"),
                  std::string::npos)
            << call << ": " << logged;
    }
    Run("LaunchGameLink(3)");
    // The whole log is compared, so a line left by one of the refused calls would show up here as
    // well.
    EXPECT_EQ(Opened(1), "https://game.example/3\n");
    // Number 0 stands for the site link rather than a game. The log keeps its first line, hence
    // two lines are awaited.
    Run("LaunchGameLink(0)");
    EXPECT_EQ(Opened(2), "https://game.example/3\nhttps://site.example/home\n");

    // Once the dialog is gone its globals do nothing.
    mManager->_PopModal();
    // Nothing is asserted about the output; the capture only keeps it out of the test's own, and
    // getting past both calls is the check.
    testing::internal::CaptureStderr();
    Run("SetupXSell() LaunchGameLink(1)");
    testing::internal::GetCapturedStderr();
}

// The data has no centertext either, so the second centred line must keep the label from the
// script.
TEST_F(XSellWindowTest, WithoutSiteLinkTheSiteButtonIsHidden) {
    WriteData("<xsell><gameinfo description=\"One\" link=\"https://a.example/1\"/></xsell>");
    ASSERT_NE(Open(), nullptr);
    SetUpXSell();
    EXPECT_FALSE(Shown("gamesite"));
    EXPECT_TRUE(Shown("descrip1"));
    EXPECT_EQ(Text("centertext2"), "c2");
}

}  // namespace
