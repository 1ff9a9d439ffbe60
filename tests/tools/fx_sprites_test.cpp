// The effects' sprite generator, run again: it must reproduce the committed images.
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

char const kPython[] = "/usr/bin/python3";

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
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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

TEST(FxSprites, RerunReproducesTheCommittedImages) {
    qztest::TempDir out;
    if (RunProgram({kPython, "-c", "import cairo"}, out.Join("probe")) != 0) {
        GTEST_SKIP() << "python3-cairo is not installed";
    }
    std::string script = std::string(QZ_SOURCE_DIR) + "/tools/fxsprites/make-fx-sprites.py";
    ASSERT_EQ(RunProgram({kPython, script, out.Path()}, out.Join("stderr")), 0)
        << out.ReadFile("stderr");
    for (char const* name : {"spark.png", "confetti.png", "heart.png"}) {
        std::string fresh = out.ReadFile(name);
        ASSERT_FALSE(fresh.empty()) << name;
        EXPECT_TRUE(fresh == ReadAll(std::string(QZ_SOURCE_DIR) + "/assets/fx/" + name))
            << "assets/fx/" << name << " differs from a fresh drawing";
    }
}

}  // namespace
