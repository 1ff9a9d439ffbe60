// Tests of this binary need an X display; the test command provides one with xvfb-run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(GlEnvironment, RunsWithAnXDisplay) {
    char const* display = getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "gl tests must run under xvfb-run";
    EXPECT_FALSE(std::string(display).empty());
}
