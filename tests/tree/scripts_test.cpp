// The README's start command, scripts/run.sh, run from a copy of the scripts with cmake
// standing in: the parallel jobs of its build follow QZ_JOBS as the test command's do, and
// its arguments go on to the game.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Logs its arguments; the build makes a game that logs its own.
char const kFakeCmake[] = R"(#!/bin/sh
echo "cmake $*" >> "$QZ_FAKE_LOG"
case " $* " in
*" --build "*)
  dir=$(dirname "$0")/../build/release
  mkdir -p "$dir"
  printf '#!/bin/sh\necho "game $*" >> "$QZ_FAKE_LOG"\n' > "$dir/zarnoby-pellmoor"
  chmod +x "$dir/zarnoby-pellmoor"
  ;;
esac
)";

TEST(Scripts, RunShBuildsWithTheJobsOfQzJobsAsTheTestCommandDoes) {
    qztest::TempDir tree;
    for (char const* script : {"run.sh", "install-deps.sh"}) {
        tree.WriteFile(std::string("scripts/") + script,
                       qztest::ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/scripts/" + script));
        chmod(tree.Join(std::string("scripts/") + script).c_str(), 0755);
    }
    // Nothing to install.
    tree.WriteFile("deps/debian-packages.txt", "");
    tree.WriteFile("bin/cmake", kFakeCmake);
    chmod(tree.Join("bin/cmake").c_str(), 0755);
    std::string const path = "PATH=" + tree.Join("bin") + ":" + getenv("PATH");
    std::string const log = tree.Join("log.txt");
    std::string const cores = std::to_string(sysconf(_SC_NPROCESSORS_ONLN));

    struct {
        char const* jobs;  // null: QZ_JOBS unset
        std::string expected;
    } const cases[] = {{"2", "2"}, {nullptr, cores}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.jobs ? c.jobs : "unset");
        fs::remove(log);
        std::vector<std::string> args = {"env", "-u", "QZ_JOBS", path, "QZ_FAKE_LOG=" + log};
        if (c.jobs) {
            args.push_back(std::string("QZ_JOBS=") + c.jobs);
        }
        args.insert(args.end(), {"bash", tree.Join("scripts/run.sh"), "--cheat=X"});
        EXPECT_EQ(qztest::RunProgram(args, tree.Join("err.txt")), 0)
            << tree.ReadFile("err.txt");
        std::string const ran = qztest::ReadWholeFile(log);
        std::string const build = "cmake --build " + tree.Join("build/release") +
                                  " --target zarnoby-pellmoor -j " + c.expected + "\n";
        EXPECT_NE(ran.find(build), std::string::npos) << ran;
        EXPECT_NE(ran.find("game --cheat=X\n"), std::string::npos) << ran;
    }
}

}  // namespace
