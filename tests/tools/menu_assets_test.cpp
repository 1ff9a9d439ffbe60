// The menu's picture and sound generators, run again: they must reproduce the committed files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

extern char** environ;

namespace {

int RunProgram(std::vector<std::string> args, std::string const& errPath) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(std::string const& path) {
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        return bytes;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.append(buffer, n);
    }
    fclose(f);
    return bytes;
}

void ExpectSameAsCommitted(qztest::TempDir const& out, std::string const& folder,
                           std::vector<char const*> const& names) {
    for (char const* name : names) {
        std::string fresh = out.ReadFile(name);
        ASSERT_FALSE(fresh.empty()) << name;
        EXPECT_TRUE(fresh == ReadAll(std::string(QZ_SOURCE_DIR) + "/" + folder + name))
            << folder << name << " differs from a fresh run of its generator";
    }
}

TEST(MenuAssets, PictureGeneratorReproducesTheCommittedImages) {
    qztest::TempDir out;
    if (RunProgram({"/usr/bin/python3", "-c", "import cairo"}, out.Join("probe")) != 0) {
        GTEST_SKIP() << "python3-cairo is not installed";
    }
    std::string script = std::string(QZ_SOURCE_DIR) + "/tools/menuassets/make-menu-art.py";
    ASSERT_EQ(RunProgram({"/usr/bin/python3", script, out.Path()}, out.Join("stderr")), 0)
        << out.ReadFile("stderr");
    ExpectSameAsCommitted(out, "assets/images/",
                          {"menu_background.png", "dialog_panel.png", "dim.png",
                           "button_normal.png", "button_hover.png", "button_pressed.png",
                           "dialog_button_normal.png", "dialog_button_hover.png",
                           "dialog_button_pressed.png"});
}

TEST(MenuAssets, SoundGeneratorReproducesTheCommittedSounds) {
    qztest::TempDir out;
    std::string script = std::string(QZ_SOURCE_DIR) + "/tools/menuassets/make-menu-sounds.sh";
    ASSERT_EQ(RunProgram({script, out.Path()}, out.Join("stderr")), 0) << out.ReadFile("stderr");
    ExpectSameAsCommitted(out, "assets/sounds/", {"click.ogg", "hover.ogg"});
}

}  // namespace
