/*
 * Captures stderr around each WriteDbg call and compares the complete text, so an added prefix, a
 * lost newline or a cut message fails the test.
 */
#include "base/debug.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DebugOutput, WritesExactlyOneLineWithNothingAdded) {
    testing::internal::CaptureStderr();
    WriteDbg("plain message");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain message\n");

    testing::internal::CaptureStderr();
    WriteDbg("value %d of %s", 3, "four");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "value 3 of four\n");

    // The newline is appended without looking at how the message ends, so a caller's own newline
    // produces an empty line after it.
    testing::internal::CaptureStderr();
    WriteDbg("own newline\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "own newline\n\n");
}

TEST(DebugOutput, LongMessageIsWrittenWhole) {
    std::string text(10000, 'q');
    testing::internal::CaptureStderr();
    WriteDbg("%s|end", text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), text + "|end\n");
}

TEST(DebugOutput, AllocationCountersStayZero) {
    ResetDbg("/tmp");
    EXPECT_EQ(qzGetTotalAllocated(), 0u);
    EXPECT_EQ(qzGetMaxAllocated(), 0u);
}

}  // namespace
