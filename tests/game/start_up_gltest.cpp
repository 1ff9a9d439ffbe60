// The built game started with a damaged asset folder, or with no display: it says what is
// wrong and ends at once with a failure status, instead of a black window or an invisible run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/private_x_server.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Longer than any start-up; a run that takes this long hangs, and `timeout` ends it with 124.
char const kPatienceSeconds[] = "60";

// Sets environment variables for one test and puts the old values back.
class TEnvironment {
public:
    // A null value removes the variable. The old value is copied into mSaved before setenv or
    // unsetenv runs, since either may invalidate the pointer getenv gave.
    void Set(char const* name, char const* value) {
        char const* old = getenv(name);
        mSaved.push_back({name, {old != nullptr, old ? old : ""}});
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~TEnvironment() {
        // Newest first, because one name may be set twice. DISPLAY set to null and then to ":1987"
        // leaves two entries, the original and "unset"; undone in the other order, the variable
        // would end up unset.
        for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
            if (it->second.first) {
                setenv(it->first.c_str(), it->second.second.c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    // Name, then whether it was set, then its old value: the flag tells a variable set to "" from
    // one that was absent.
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> mSaved;
};

// The lines the game wrote, without the sanitizer's note on the suppressions it used.
std::vector<std::string> Lines(std::string const& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline still counts: "a\nb" gives two lines, "a\n" gives one, and
        // empty text gives none.
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The note starts with a line of dashes followed by its title, so both must match. Cutting to
    // i lines drops the dashes and all after them, and also ends the loop, as i + 1 is then past
    // the size.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        bool rule = !lines[i].empty() && lines[i].find_first_not_of('-') == std::string::npos;
        if (rule && lines[i + 1] == "Suppressions used:") {
            lines.resize(i);
        }
    }
    return lines;
}

// The last line gets its newline too, so a search for "\n...\n" can match at the end of the text.
std::string Joined(std::vector<std::string> const& lines) {
    std::string out;
    for (auto const& line : lines) {
        out += line + "\n";
    }
    return out;
}

// The game's executable linked into a scratch folder, so that the assets it finds are the ones
// placed beside it there.
class StartUp : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(mFolder.Join("game"));
        mProgram = mFolder.Join("game/zarnoby-pellmoor");
        std::error_code error;
        // Linking can fail, for example when the scratch folder is on another file system; the
        // error code keeps that from throwing, and a copy is made instead.
        fs::create_hard_link(QZ_GAME_PROGRAM, mProgram, error);
        if (error) {
            fs::copy_file(QZ_GAME_PROGRAM, mProgram);
        }
        mEnv.Set("XDG_DATA_HOME", mFolder.Join("user").c_str());
        // The game is a sanitized build too: every report ends it with a failure.
        mEnv.Set("ASAN_OPTIONS", "detect_leaks=1:halt_on_error=1:verify_asan_link_order=0");
        std::string suppressions =
            "suppressions=" + std::string(QZ_SOURCE_DIR) + "/tests/lsan.supp";
        mEnv.Set("LSAN_OPTIONS", suppressions.c_str());
        mEnv.Set("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1");
    }

    // A real copy, so a test can overwrite or remove scripts without touching the source tree.
    // Call it once per test: fs::copy throws on files that already exist.
    void CopyAssets() {
        fs::copy(std::string(QZ_SOURCE_DIR) + "/assets", mFolder.Join("game/assets"),
                 fs::copy_options::recursive);
    }

    // The exit status; the lines written go to *lines.
    int Run(std::vector<std::string>* lines) {
        std::string err = mFolder.Join("stderr.txt");
        // `timeout` hands on the game's own exit status unless the time runs out.
        int status = qztest::RunProgram({"timeout", kPatienceSeconds, mProgram}, err);
        *lines = Lines(qztest::ReadWholeFile(err));
        return status;
    }

    // Members are destroyed in reverse order, so mEnv restores the variables before the folder
    // they point into goes.
    qztest::TempDir mFolder;
    std::string mProgram;
    TEnvironment mEnv;
};

TEST_F(StartUp, AFrontEndScriptThatCannotRunEndsTheGameAtOnce) {
    TPrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    // Pins SDL to X11, so that a Wayland session on the tester's desktop is not used.
    mEnv.Set("SDL_VIDEODRIVER", "x11");
    CopyAssets();
    std::string const script = mFolder.Join("game/assets/scripts/mainloop.lua");
    std::string const failed =
        "The front end script scripts/mainloop.lua failed before anything was shown; the game "
        "ends";
    struct {
        char const* what;
        char const* source;  // null: the file is removed
        std::vector<std::string> lines;
    } const cases[] = {
        {"a syntax error", "x = = 1\n",
         {"Lua error: scripts/mainloop.lua:1: unexpected symbol near '='", failed}},
        {"a run-time error in the chunk", "local n = 1\nerror('the menu is gone')\n",
         {"Lua error: scripts/mainloop.lua:2: the menu is gone",
          "Failed to run script scripts/mainloop.lua: it stopped with the Lua error above",
          failed}},
        {"a run-time error in the body", "return function()\n  local t = nil\n  t.x = 1\nend\n",
         {"lua_resume error: scripts/mainloop.lua:3: attempt to index local 't' (a nil value)",
          failed}},
        {"no script", nullptr,
         {"The front end script scripts/mainloop.lua is missing (no assets, or damaged ones)",
          failed}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.source) {
            mFolder.WriteFile("game/assets/scripts/mainloop.lua", c.source);
        } else {
            fs::remove(script);
        }
        std::vector<std::string> lines;
        EXPECT_EQ(Run(&lines), 1) << Joined(lines);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("zarnoby_pellmoor, version ", 0), 0u) << Joined(lines);
        lines.erase(lines.begin());
        // The whole output is compared, so one extra line fails the case.
        EXPECT_EQ(Joined(lines), Joined(c.lines));
    }
}

// CopyAssets is left out on purpose: the program stands alone in its folder.
TEST_F(StartUp, WithoutAnAssetFolderTheGameSaysSoAndEnds) {
    if (fs::exists(QZ_INSTALLED_ASSETS)) {
        GTEST_SKIP() << "an installed asset folder would be found: " << QZ_INSTALLED_ASSETS;
    }
    TPrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    mEnv.Set("SDL_VIDEODRIVER", "x11");
    std::vector<std::string> lines;
    EXPECT_EQ(Run(&lines), 1) << Joined(lines);
    std::string text = Joined(lines);
    EXPECT_EQ(text.rfind("No assets beside " + mProgram, 0), 0u) << text;
    // The leading newline makes the first message start a line, and the two must follow each other
    // directly.
    EXPECT_NE(text.find("\nThe front end script scripts/mainloop.lua is missing (no assets, or "
                        "damaged ones)\nThe front end script scripts/mainloop.lua failed before "
                        "anything was shown; the game ends\n"),
              std::string::npos)
        << text;
}

TEST_F(StartUp, WithoutADisplayTheGameSaysItNeedsOneAndEnds) {
    CopyAssets();
    mEnv.Set("SDL_VIDEODRIVER", nullptr);
    mEnv.Set("WAYLAND_DISPLAY", nullptr);
    // Without WAYLAND_DISPLAY the Wayland client library still tries "wayland-0" in this folder,
    // so it must be unset as well.
    mEnv.Set("XDG_RUNTIME_DIR", nullptr);
    std::string const needs =
        "The game needs a graphical display (an X server or a Wayland compositor) and found "
        "none: x11: ";
    // Both no DISPLAY at all and one naming a server that should not exist. The cast gives the
    // list a single element type.
    for (char const* display : {static_cast<char const*>(nullptr), ":1987"}) {
        SCOPED_TRACE(display ? display : "no DISPLAY");
        mEnv.Set("DISPLAY", display);
        std::vector<std::string> lines;
        int status = Run(&lines);
        EXPECT_NE(status, 0) << Joined(lines);
        // 124 would pass the check above, though it means a hang.
        EXPECT_NE(status, 124) << "the game ran on without a display";
        ASSERT_EQ(lines.size(), 2u) << Joined(lines);
        EXPECT_EQ(lines[1].rfind(needs, 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find("; wayland: "), std::string::npos) << lines[1];
        // Nothing was written to the player's folder.
        std::error_code error;
        // If the folder was never created, the error code makes the loop empty instead of
        // throwing. Empty folders are allowed; only regular files fail.
        for (auto const& entry : fs::recursive_directory_iterator(mFolder.Join("user"), error)) {
            EXPECT_FALSE(entry.is_regular_file()) << entry.path();
        }
    }
}

}  // namespace
