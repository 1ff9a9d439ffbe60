// The cheat-code tool prints the code the engine accepts on this machine. The code goes to a
// scratch file and is compared there: it never reaches the test's output.
#include <gtest/gtest.h>

#include <string>

#include "support/cheat_code.h"
#include "support/test_support.h"

namespace {

TEST(CheatCodeTool, PrintsTheCodeTheEngineAcceptsForThisMachine) {
    qztest::TempDir out;
    int rc = qztest::RunProgram(
        {"/bin/sh", "-c", "exec \"$0\" > \"$1\"", QZ_CHEATCODE, out.Join("code")},
        out.Join("stderr"));
    ASSERT_EQ(rc, 0) << out.ReadFile("stderr");
    std::string printed = out.ReadFile("code");
    ASSERT_GT(printed.size(), 1u);
    ASSERT_EQ(printed.back(), '\n');
    printed.pop_back();
    EXPECT_TRUE(printed == qztest::MachineCheatCode()) << "the tool's code is not the machine's";
    EXPECT_TRUE(qztest::EngineAcceptsCheatCode(printed)) << "the engine refuses the tool's code";
    EXPECT_FALSE(qztest::EngineAcceptsCheatCode(printed + "x"));
    // It takes no arguments.
    EXPECT_EQ(qztest::RunProgram({QZ_CHEATCODE, "extra"}, out.Join("stderr")), 2);
}

}  // namespace
