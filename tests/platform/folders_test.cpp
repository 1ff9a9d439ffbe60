// The XDG folder lookup against real folders under a scratch HOME.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sdl/folders.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back.
class TEnvironment {
public:
    void Set(char const* name, char const* value) {
        Remember(name);
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~TEnvironment() {
        for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
            if (it->second.first) {
                setenv(it->first.c_str(), it->second.second.c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    void Remember(char const* name) {
        char const* old = getenv(name);
        mSaved.push_back({name, {old != nullptr, old ? old : ""}});
    }
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> mSaved;
};

mode_t ModeOf(std::string const& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        mEnv.Set("HOME", mHome.Path().c_str());
        mEnv.Set("XDG_DATA_HOME", nullptr);
        mEnv.Set("XDG_CONFIG_HOME", nullptr);
        // A permissive mask must not make any folder world-writable.
        mOldMask = umask(0);
    }
    void TearDown() override { umask(mOldMask); }

    qztest::TempDir mHome;
    TEnvironment mEnv;
    mode_t mOldMask = 0;
};

TEST_F(FoldersTest, UserAndCommonFoldersAreMadeUnderTheDataHome) {
    TUserFolders folders = FindUserFolders("mygame");
    std::string data = mHome.Join(".local/share");
    EXPECT_EQ(folders.user, data + "/mygame");
    EXPECT_EQ(folders.common, data + "/Korvanith/mygame");
    EXPECT_EQ(ModeOf(folders.user), 0755u);
    EXPECT_EQ(ModeOf(data + "/Korvanith"), 0755u);
    EXPECT_EQ(ModeOf(folders.common), 0755u);
    // The missing base folders are private.
    EXPECT_EQ(ModeOf(data), 0700u);
    EXPECT_EQ(ModeOf(mHome.Join(".local")), 0700u);
    // No desktop folder exists, and none is made.
    EXPECT_EQ(folders.desktop, "");
    EXPECT_FALSE(fs::exists(mHome.Join("Desktop")));

    // A second lookup finds the same folders.
    TUserFolders again = FindUserFolders("mygame");
    EXPECT_EQ(again.user, folders.user);
    EXPECT_EQ(again.common, folders.common);
}

TEST_F(FoldersTest, XdgDataHomeCountsOnlyWhenAbsolute) {
    mEnv.Set("XDG_DATA_HOME", (mHome.Path() + "/data/").c_str());
    EXPECT_EQ(FindUserFolders("g").user, mHome.Join("data/g"));
    mEnv.Set("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(FindUserFolders("g").user, mHome.Join(".local/share/g"));
}

TEST_F(FoldersTest, DesktopComesFromUserDirsElseHomeDesktop) {
    fs::create_directories(mHome.Join("Desktop"));
    EXPECT_EQ(FindUserFolders("g").desktop, mHome.Join("Desktop"));

    fs::create_directories(mHome.Join("Schreibtisch"));
    mHome.WriteFile(".config/user-dirs.dirs",
                    "# written by xdg-user-dirs-update\n"
                    "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(FindUserFolders("g").desktop, mHome.Join("Schreibtisch"));

    mHome.WriteFile("conf/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + mHome.Join("Desktop") + "\"\n");
    mEnv.Set("XDG_CONFIG_HOME", mHome.Join("conf").c_str());
    EXPECT_EQ(FindUserFolders("g").desktop, mHome.Join("Desktop"));

    // A desktop folder that does not exist leaves the path empty.
    mHome.WriteFile("conf/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Nowhere\"\n");
    EXPECT_EQ(FindUserFolders("g").desktop, "");
}

TEST_F(FoldersTest, FailuresLeaveThePathsEmpty) {
    // The data home is a file.
    mHome.WriteFile("file", "x");
    mEnv.Set("XDG_DATA_HOME", mHome.Join("file").c_str());
    testing::internal::CaptureStderr();
    TUserFolders folders = FindUserFolders("g");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Folder " + mHome.Join("file") +
                  " could not be created: a regular file stands there; nothing will be saved "
                  "this run\n");
    EXPECT_EQ(folders.user, "");
    EXPECT_EQ(folders.common, "");

    // The player's own folder is a file, and the shared one a link to nowhere: each says so.
    mEnv.Set("XDG_DATA_HOME", mHome.Join("data").c_str());
    mHome.WriteFile("data/g", "x");
    fs::create_symlink(mHome.Join("nowhere"), mHome.Join("data/Korvanith"));
    testing::internal::CaptureStderr();
    folders = FindUserFolders("g");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Folder " + mHome.Join("data/g") +
                  " could not be created: a regular file stands there; nothing will be saved "
                  "this run\n"
                  "Folder " + mHome.Join("data/Korvanith") +
                  " could not be created: a symbolic link that leads to no folder stands there; "
                  "nothing will be shared with the other games this run\n");
    EXPECT_EQ(folders.user, "");
    EXPECT_EQ(folders.common, "");

    // A program name that would leave its folder.
    mEnv.Set("XDG_DATA_HOME", nullptr);
    for (char const* name : {"", ".", "..", "a/b", "../x"}) {
        EXPECT_EQ(FindUserFolders(name).user, "") << name;
    }
    EXPECT_FALSE(fs::exists(mHome.Join(".local/x")));
}

TEST_F(FoldersTest, ResourceFolderHoldsTheAssets) {
    qztest::TempDir tree;
    tree.WriteFile("repo/assets/settings.xml", "<settings/>");
    tree.WriteFile("repo/build/release/game", "");
    tree.WriteFile("installed/assets/settings.xml", "<settings/>");
    std::string installed = tree.Join("installed");

    // A build tree: two levels above the executable.
    EXPECT_EQ(FindResourceFolder(tree.Join("repo/build/release/game"), installed),
              tree.Join("repo"));
    // Beside the executable first.
    tree.WriteFile("repo/build/release/assets/strings.xml", "");
    EXPECT_EQ(FindResourceFolder(tree.Join("repo/build/release/game"), installed),
              tree.Join("repo/build/release"));
    // Three levels up is too far: the installed folder is used.
    tree.WriteFile("repo/a/b/c/game", "");
    EXPECT_EQ(FindResourceFolder(tree.Join("repo/a/b/c/game"), installed), installed);
    EXPECT_EQ(FindResourceFolder(tree.Join("repo/a/b/c/game"), tree.Join("none")), "");
    EXPECT_EQ(FindResourceFolder("", ""), "");
}

TEST(ExecutablePath, IsThisTestBinary) {
    EXPECT_EQ(fs::path(ExecutablePath()).filename(), "platform_tests");
}

}  // namespace
