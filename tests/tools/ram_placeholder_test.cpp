// The placeholder sheet of memory-held animations, drawn again: it must reproduce the
// committed picture.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

// Has Python draw the sheet into a scratch folder and compares the picture with the one in assets,
// skipping the test when cairo cannot be imported.
char const kPython[] = "/usr/bin/python3";

TEST(RamPlaceholder, RerunReproducesTheCommittedImage) {
    qztest::TempDir out;
    if (qztest::RunProgram({kPython, "-c", "import cairo"}, out.Join("probe")) != 0) {
        GTEST_SKIP() << "python3-cairo is not installed";
    }
    std::string script =
        std::string(QZ_SOURCE_DIR) + "/tools/ramplaceholder/make-ram-placeholder.py";
    ASSERT_EQ(qztest::RunProgram({kPython, script, out.Path()}, out.Join("stderr")), 0)
        << out.ReadFile("stderr");
    std::string fresh = out.ReadFile("ramanimation.png");
    // Checked before the comparison, so that an empty drawing stops the test here and cannot count
    // as a match.
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(fresh == qztest::ReadWholeFile(std::string(QZ_SOURCE_DIR) +
                                               "/assets/ramanimation.png"))
        << "assets/ramanimation.png differs from a fresh drawing";
}

}  // namespace
