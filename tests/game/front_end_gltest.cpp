// The game as a player meets it: the real program on an X server of its own, driven by real X
// input (xdotool's XTest events), seen through screenshots of its window (ImageMagick's
// import), which are kept in build/artifacts/, and heard through SDL's output to a file. The
// player's folder is fresh but for the windowed display: a fresh profile starts full screen,
// and without a window manager the frame would be letterboxed over the whole display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/private_x_server.h"
#include "support/screen_tools.h"
#include "support/test_support.h"
#include "support/windowed_profile.h"

extern char** environ;

namespace {

using qztest::Near;
using qztest::RunTool;
using qztest::SleepMs;
using qztest::Text;
using qztest::TPicture;
using qztest::TRgb;

// How long the program may take to start or to draw what it was asked for.
constexpr int kPatienceMs = 30000;
// How long the whole run may take, from the start to the end after Quit.
constexpr int kRunMs = 120000;
// Between two looks at the screen while waiting for it to change.
constexpr int kPollMs = 50;

std::string Source(std::string const& name) { return std::string(QZ_SOURCE_DIR) + "/" + name; }

// The game, started from its build with its output in a file.
class TGame {
public:
    bool Start(std::string const& userFolder, std::string const& outputFile,
               std::string const& soundFile) {
        std::vector<std::string> env = {
            "XDG_DATA_HOME=" + userFolder,
            // What the game plays is written to a file: 16-bit samples at the mixer's rate.
            "SDL_AUDIODRIVER=disk",
            "SDL_DISKAUDIOFILE=" + soundFile,
            // The game is a sanitized build too: every report ends it with a failure.
            "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:verify_asan_link_order=0",
            "LSAN_OPTIONS=suppressions=" + Source("tests/lsan.supp"),
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
        };
        size_t const own = env.size();
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = false;
            for (size_t i = 0; i < own; ++i) {
                replaced |= entry.compare(0, env[i].find('=') + 1, env[i], 0,
                                          env[i].find('=') + 1) == 0;
            }
            if (!replaced) {
                env.push_back(entry);
            }
        }
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        std::string program = QZ_GAME_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        int rc = posix_spawn(&mPid, argv[0], &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            mPid = -1;
        }
        return mPid > 0;
    }

    // The exit status once the program ended on its own within the time, else -1.
    int WaitForExit(int timeoutMs) {
        for (int waited = 0; mPid > 0 && waited <= timeoutMs; waited += kPollMs) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            SleepMs(kPollMs);
        }
        return -1;
    }

    pid_t Pid() const { return mPid; }

    ~TGame() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }

private:
    pid_t mPid = -1;
};

class FrontEnd : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mServer.Display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(mBackground.Read(Source("assets/images/menu_background.png")));
        ASSERT_TRUE(mButton.Read(Source("assets/images/button_normal.png")));
        ASSERT_TRUE(mButtonHover.Read(Source("assets/images/button_hover.png")));
        ASSERT_TRUE(mMenuRoom.Read(Source("assets/images/mainmenu_background.png")));
        ASSERT_TRUE(mLoadingCard.Read(Source("assets/images/loading_card.png")));
        ASSERT_TRUE(mPanel.Read(Source("assets/images/dialog_panel.png")));
        ASSERT_TRUE(mIntroPanel.Read(Source("assets/images/intro_panel.png")));
        ASSERT_TRUE(mSmallButton.Read(Source("assets/images/small_button_normal.png")));
        ASSERT_TRUE(mSmallButtonHover.Read(Source("assets/images/small_button_hover.png")));
        mOutput = mFolder.Join("output.txt");
        ASSERT_TRUE(qztest::WriteWindowedProfile(mFolder.Join("user")));
        ASSERT_TRUE(mGame.Start(mFolder.Join("user"), mOutput, mFolder.Join("sound.raw")));
        std::string found;
        ASSERT_EQ(RunTool({"timeout", std::to_string(kPatienceMs / 1000), "xdotool", "search",
                           "--sync", "--onlyvisible", "--pid", std::to_string(mGame.Pid())},
                          &found),
                  0)
            << "the game's window did not appear\n"
            << mFolder.ReadFile("output.txt");
        mWindow = found.substr(0, found.find('\n'));
    }

    // A screenshot of the game's window, read back.
    bool Shoot(TPicture* picture) {
        std::string shot = mFolder.Join("shot.png");
        return RunTool({"import", "-window", mWindow, shot}) == 0 && picture->Read(shot) &&
               picture->Width() == 800 && picture->Height() == 600;
    }

    // Looks at the window until it shows what the check wants, and keeps that picture.
    bool ShootUntil(std::function<bool(TPicture const&)> const& check, TPicture* picture,
                    char const* keepAs) {
        for (int waited = 0; waited <= kPatienceMs; waited += kPollMs) {
            if (Shoot(picture) && check(*picture)) {
                RunTool({"cp", mFolder.Join("shot.png"), qztest::ArtifactPath(keepAs)});
                return true;
            }
            SleepMs(kPollMs);
        }
        if (mFolder.ReadFile("shot.png").size() > 0) {
            RunTool({"cp", mFolder.Join("shot.png"), qztest::ArtifactPath(keepAs)});
        }
        return false;
    }

    void Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        ASSERT_EQ(RunTool(args), 0) << args[1];
    }
    void MoveTo(int x, int y) {
        Xdotool({"mousemove", "--window", mWindow, std::to_string(x), std::to_string(y)});
    }
    void ClickAt(int x, int y) {
        MoveTo(x, y);
        Xdotool({"click", "1"});
    }
    void Key(char const* key) {
        Xdotool({"windowfocus", "--sync", mWindow});
        Xdotool({"key", key});
    }

    void Type(char const* text) {
        Xdotool({"windowfocus", "--sync", mWindow});
        Xdotool({"type", "--delay", "60", text});
    }

    // Background pixels the title screen leaves uncovered, as the picture has them.
    std::vector<std::pair<int, int>> const kBackgroundSpots = {
        {100, 250}, {700, 260}, {80, 545}, {400, 540}, {120, 30}, {760, 470}};
    // The title screen's buttons: where they are and a spot on their face clear of the label.
    static constexpr int kButtonX = 270;
    static constexpr int kPlayY = 310;
    static constexpr int kQuitY = 384;
    static constexpr int kFaceX = 20;
    static constexpr int kFaceY = 30;
    // The name field, 300 x 36, drawn in the background picture: a well lighter than the
    // wallpaper.
    static constexpr int kFieldX = 250;
    static constexpr int kFieldY = 266;
    static constexpr TRgb kFieldFill{0xFB, 0xF7, 0xF0};

    // The loading card at (210, 225) over the main menu's room: the room beside the card, and
    // the card's panel, its groove and a cup where the title has its name field.
    static constexpr int kCardX = 210;
    static constexpr int kCardY = 225;
    bool ShowsLoadingCard(TPicture const& p) const {
        for (auto const& spot : {std::make_pair(100, 250), std::make_pair(700, 260),
                                 std::make_pair(120, 30)}) {
            if (!Near(p.At(spot.first, spot.second), mMenuRoom.At(spot.first, spot.second))) {
                return false;
            }
        }
        for (auto const& spot : {std::make_pair(20, 20), std::make_pair(190, 100),
                                 std::make_pair(100, 45), std::make_pair(340, 130)}) {
            if (!Near(p.At(kCardX + spot.first, kCardY + spot.second),
                      mLoadingCard.At(spot.first, spot.second))) {
                return false;
            }
        }
        return true;
    }

    bool ShowsTitle(TPicture const& p) const {
        for (auto const& spot : kBackgroundSpots) {
            if (!Near(p.At(spot.first, spot.second), mBackground.At(spot.first, spot.second))) {
                return false;
            }
        }
        // The pointer may rest on a button, lighting it.
        for (int y : {kPlayY, kQuitY}) {
            TRgb face = p.At(kButtonX + kFaceX, y + kFaceY);
            if (!Near(face, mButton.At(kFaceX, kFaceY)) &&
                !Near(face, mButtonHover.At(kFaceX, kFaceY))) {
                return false;
            }
        }
        return true;
    }

    // Pixels of a rectangle near a colour: the text drawn there.
    static int CountNear(TPicture const& p, int left, int top, int right, int bottom, TRgb c) {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                count += Near(p.At(x, y), c, 24) ? 1 : 0;
            }
        }
        return count;
    }

    void ClickButton(int y) { ClickAt(kButtonX + 130, y + kFaceY); }

    // The intro card at its place: spots of its cream face and of its head.
    bool ShowsIntroCard(TPicture const& p) const {
        for (auto const& spot : kIntroSpots) {
            if (!Near(p.At(kIntroX + spot.first, kIntroY + spot.second),
                      mIntroPanel.At(spot.first, spot.second))) {
                return false;
            }
        }
        return true;
    }
    // The game's pause button, lit or not.
    bool ShowsPauseButton(TPicture const& p) const {
        TRgb face = p.At(kPauseX + 20, kPauseY + 15);
        return Near(face, mSmallButton.At(20, 15)) || Near(face, mSmallButtonHover.At(20, 15));
    }
    // The pause screen's panel.
    bool ShowsPauseScreen(TPicture const& p) const {
        return Near(p.At(kPanelX + 9, kPanelY + 200), mPanel.At(9, 200)) &&
               Near(p.At(kPanelX + 240, kPanelY + 180), mPanel.At(240, 180));
    }
    static int Brightness(TRgb c) { return c.r + c.g + c.b; }

    void PlayTheFirstLevelAndQuitIt();

    static constexpr int kIntroX = 160;
    static constexpr int kIntroY = 30;
    std::vector<std::pair<int, int>> const kIntroSpots = {
        {9, 200}, {20, 300}, {240, 400}, {460, 300}, {30, 440}, {240, 60}};
    static constexpr int kPauseX = 662;
    static constexpr int kPauseY = 8;
    static constexpr int kPanelX = 160;
    static constexpr int kPanelY = 140;
    // Spots beside the card and the buttons, dimmed under the card.
    std::vector<std::pair<int, int>> const kDimSpots = {{700, 260}, {60, 450}, {760, 470}};

    TPrivateXServer mServer{"1024x768x24"};
    qztest::TempDir mFolder;
    TPicture mMenuRoom, mLoadingCard;
    TPicture mBackground, mButton, mButtonHover, mPanel, mIntroPanel, mSmallButton,
        mSmallButtonHover;
    std::string mOutput;
    TGame mGame;
    std::string mWindow;
};

// Play opens the game: the intro card slides in over the dimmed restaurant, "letsplay" starts
// the level; the pause button pauses it, Escape resumes, and the pause screen's "quit" comes
// back to the title screen.
void FrontEnd::PlayTheFirstLevelAndQuitIt() {
    ClickButton(kPlayY);
    TPicture intro;
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsIntroCard(p); }, &intro,
                           "front_end_intro.png"))
        << "no intro card\n"
        << mFolder.ReadFile("output.txt");
    ClickAt(kIntroX + 155 + 85, kIntroY + 466 + 26);
    TPicture level;
    ASSERT_TRUE(ShootUntil(
        [this](TPicture const& p) { return ShowsPauseButton(p) && !ShowsIntroCard(p); }, &level,
        "front_end_level.png"))
        << "the level did not start";
    // The level shows undimmed: the card's veil halved what lay under it.
    for (auto const& spot : kDimSpots) {
        double ratio = double(Brightness(intro.At(spot.first, spot.second))) /
                       std::max(1, Brightness(level.At(spot.first, spot.second)));
        EXPECT_GT(ratio, 0.35) << spot.first << "," << spot.second;
        EXPECT_LT(ratio, 0.65) << spot.first << "," << spot.second;
    }

    // Escape in the level pauses it too; the pause screen's "resume" plays on.
    TPicture paused;
    Key("Escape");
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsPauseScreen(p); }, &paused,
                           "front_end_escape_pause.png"))
        << "Escape in the level opened no pause screen";
    ClickAt(kPanelX + 60 + 85, kPanelY + 234 + 26);
    ASSERT_TRUE(ShootUntil(
        [this](TPicture const& p) { return !ShowsPauseScreen(p) && ShowsPauseButton(p); },
        &level, "front_end_escape_resumed.png"))
        << "the pause screen's resume did not close it";

    ClickAt(kPauseX + 65, kPauseY + 18);
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsPauseScreen(p); }, &paused,
                           "front_end_pause.png"))
        << "the pause button opened no pause screen";
    Key("Escape");
    TPicture resumed;
    ASSERT_TRUE(ShootUntil(
        [this](TPicture const& p) { return !ShowsPauseScreen(p) && ShowsPauseButton(p); },
        &resumed, "front_end_resumed.png"))
        << "Escape did not close the pause screen";
    ClickAt(kPauseX + 65, kPauseY + 18);
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsPauseScreen(p); }, &paused,
                           "front_end_pause.png"));
    ClickAt(kPanelX + 250 + 85, kPanelY + 234 + 26);
    TPicture back;
    ASSERT_TRUE(ShootUntil(
        [this](TPicture const& p) {
            return ShowsTitle(p) && !ShowsPauseButton(p) && !ShowsPauseScreen(p);
        },
        &back, "front_end_back.png"))
        << "the pause screen's quit did not come back to the title screen";
}

TEST_F(FrontEnd, TitleScreenPlayAndQuitWithRealInput) {
    TRgb const cream{0xF6, 0xEB, 0xD9};
    TRgb const charcoal{0x2E, 0x2A, 0x27};

    // The title screen: the picture, the title on the sign, the tagline, the name field and
    // its label, labelled buttons and the version line.
    // The loading card first, while the start-up loads.
    TPicture loading;
    MoveTo(790, 590);
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsLoadingCard(p); }, &loading,
                           "front_end_loading.png"))
        << "the loading card was not drawn: " << Text(loading.At(kCardX + 100, kCardY + 45))
        << "\n" << mFolder.ReadFile("output.txt");

    TPicture title;
    ASSERT_TRUE(ShootUntil([this](TPicture const& p) { return ShowsTitle(p); }, &title,
                           "front_end_title.png"))
        << "the title screen was not drawn: " << Text(title.At(100, 250))
        << " where the picture has " << Text(mBackground.At(100, 250)) << "\n"
        << mFolder.ReadFile("output.txt");
    EXPECT_GT(CountNear(title, 200, 88, 600, 180, cream), 800) << "no title on the sign";
    EXPECT_GT(CountNear(title, 150, 206, 650, 240, charcoal), 300) << "no tagline";
    EXPECT_GT(CountNear(title, 250, 240, 550, 266, charcoal), 60) << "no label over the name";
    EXPECT_TRUE(Near(title.At(kFieldX + 12, kFieldY + 24), kFieldFill))
        << "no field for the name: " << Text(title.At(kFieldX + 12, kFieldY + 24));
    EXPECT_GT(CountNear(title, kButtonX, kPlayY, kButtonX + 260, kPlayY + 60, cream), 100)
        << "no label on the Play button";
    EXPECT_GT(CountNear(title, kButtonX, kQuitY, kButtonX + 260, kQuitY + 60, cream), 100)
        << "no label on the Quit button";
    EXPECT_GT(CountNear(title, 300, 572, 500, 594, charcoal), 30) << "no version line";

    // The pointer over a button lights it, and the engine's cursor is drawn where it is.
    int const pointerX = 30;
    int const pointerY = 36;
    MoveTo(kButtonX + pointerX, kPlayY + pointerY);
    TPicture hover;
    EXPECT_TRUE(ShootUntil(
        [this](TPicture const& p) {
            return Near(p.At(kButtonX + kFaceX, kPlayY + kFaceY), mButtonHover.At(kFaceX, kFaceY));
        },
        &hover, "front_end_hover.png"))
        << "the button shows no hover state";
    int cursorPixels = 0;
    for (int y = pointerY; y < pointerY + 16; ++y) {
        for (int x = pointerX; x < pointerX + 10; ++x) {
            cursorPixels += Near(hover.At(kButtonX + x, kPlayY + y), mButtonHover.At(x, y), 60)
                                ? 0
                                : 1;
        }
    }
    EXPECT_GT(cursorPixels, 20) << "no cursor at the pointer";

    // A name typed into the field (clicked first) shows inside it, in charcoal (its outline
    // left out of the count).
    ClickAt(kFieldX + 150, kFieldY + 18);
    Type("Quince");
    TPicture named;
    EXPECT_TRUE(ShootUntil(
        [&](TPicture const& p) {
            return CountNear(p, kFieldX + 6, kFieldY + 5, kFieldX + 294, kFieldY + 31,
                             charcoal) > 150;
        },
        &named, "front_end_name.png"))
        << "the typed name is not shown";

    PlayTheFirstLevelAndQuitIt();

    // Quit ends the program, cleanly.
    ClickButton(kQuitY);
    EXPECT_EQ(mGame.WaitForExit(kRunMs), 0) << mFolder.ReadFile("output.txt");

    // The buttons and the menu's music were heard: the sound output carries more than
    // silence.
    std::string sound = mFolder.ReadFile("sound.raw");
    int loudest = 0;
    for (size_t i = 0; i + 1 < sound.size(); i += 2) {
        int16_t sample = int16_t(uint8_t(sound[i]) | (uint8_t(sound[i + 1]) << 8));
        loudest = std::max(loudest, std::abs(int(sample)));
    }
    EXPECT_GT(loudest, 2000) << sound.size() << " bytes of sound output";

    // Nothing went wrong on the way: no script error, missing asset or string, no sanitizer
    // report. The program writes its start line, and the leak checker the libraries'
    // suppressed leaks at the end.
    std::vector<std::string> lines;
    std::string output = mFolder.ReadFile("output.txt");
    for (std::string::size_type at = 0, end; at < output.size(); at = end + 1) {
        end = output.find('\n', at);
        end = end == std::string::npos ? output.size() : end;
        lines.push_back(output.substr(at, end - at));
    }
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        bool rule = !lines[i].empty() && lines[i].find_first_not_of('-') == std::string::npos;
        if (rule && lines[i + 1] == "Suppressions used:") {
            lines.resize(i);
        }
    }
    // SDL's file output announces itself.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](std::string const& line) {
                                   return line.rfind("CRITICAL: You are using the SDL disk", 0) ==
                                              0 ||
                                          line.rfind("CRITICAL:  Writing to file", 0) == 0;
                               }),
                lines.end());
    ASSERT_EQ(lines.size(), 1u) << output;
    EXPECT_EQ(lines[0].rfind("zarnoby_pellmoor, version ", 0), 0u) << output;

    // The typed player is the current one when the game starts next.
    EXPECT_EQ(qztest::CurrentPlayerOf(mFolder.Join("user")), "Quince");
}

}  // namespace
