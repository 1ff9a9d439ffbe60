// The effects' sprite generator, run again: it must reproduce the committed images.
#include <gtest/gtest.h>


#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// An absolute path, so PATH is not searched and the probe and the script use the same interpreter.
char const kPython[] = "/usr/bin/python3";

// The import is probed first, so a missing module is reported by name and not as a failure of the
// script.
TEST(FxSprites, RerunReproducesTheCommittedImages) {
    qztest::TempDir out;
    if (qztest::RunProgram({kPython, "-c", "import cairo"}, out.Join("probe")) != 0) {
        FAIL() << "python3 cannot import cairo: python3-cairo is not installed";
    }
    std::string script = std::string(QZ_SOURCE_DIR) + "/tools/fxsprites/make-fx-sprites.py";
    ASSERT_EQ(qztest::RunProgram({kPython, script, out.Path()}, out.Join("stderr")), 0)
        << out.ReadFile("stderr");
    for (char const* name : {"spark.png", "confetti.png", "heart.png"}) {
        std::string fresh = out.ReadFile(name);
        // Both readers give an empty string for a missing file, so without this check two missing
        // files would count as equal.
        ASSERT_FALSE(fresh.empty()) << name;
        std::string committed = std::string(QZ_SOURCE_DIR) + "/assets/fx/" + name;
        EXPECT_TRUE(fresh == qztest::ReadWholeFile(committed))
            << "assets/fx/" << name << " differs from a fresh drawing";
    }
}

}  // namespace
