// The data-validation log: recorded only in cheat mode, read and edited from Lua.
#include <gtest/gtest.h>

#include "frontend_fixture.h"

namespace {

using qztest::FrontEndTest;

// Failed checks go in through QZ_VALIDATE and are read back through the Lua globals and, in part,
// through TValidate::sValidate, so both views are held to the same log. A test must switch cheat
// mode on before the checks it wants recorded.
class ValidateTest : public FrontEndTest {};

TEST_F(ValidateTest, OnlyFailedChecksInCheatModeAreRecorded) {
    QZ_VALIDATE(false, "outside cheat mode %d", 1);
    EXPECT_EQ(Lua("return IsLogEmpty()"), "true");

    TPlatform::SetConfig(TPlatform::kCheatMode, "1");
    QZ_VALIDATE(true, "a check that passed");
    EXPECT_EQ(Lua("return GetNumLogEntries()"), "0");
    QZ_VALIDATE(false, "%s", "A");
    QZ_VALIDATE(1 + 1 == 3, "%c", 'B');
    EXPECT_EQ(Lua("return IsLogEmpty()"), "false");
    EXPECT_EQ(Lua("return GetNumLogEntries()"), "2");
    EXPECT_EQ(Lua("return GetLog()"), "0.) A\n\n1.) B\n\n");
    EXPECT_EQ(S(TValidate::sValidate.GetLog()), "0.) A\n\n1.) B\n\n");

    Lua("ClearLog()");
    EXPECT_EQ(Lua("return GetLog()"), "");
    EXPECT_TRUE(TValidate::sValidate.IsEmpty());
}

TEST_F(ValidateTest, EntriesByIndexAndRemoval) {
    TPlatform::SetConfig(TPlatform::kCheatMode, "1");
    QZ_VALIDATE(false, "first %s", "<b>x</b>");
    QZ_VALIDATE(false, "second");
    EXPECT_EQ(Lua("return GetLogEntry(0) .. '|' .. GetLogEntry(1)"), "first <b>x</b>|second");
    EXPECT_EQ(Lua("return '[' .. GetLogEntry(2) .. GetLogEntry(-1) .. ']'"), "[]");

    // Indexes outside the log, 5 and -1 with two entries, must leave it unchanged.
    Lua("RemoveLogEntry(5) RemoveLogEntry(-1)");
    EXPECT_EQ(Lua("return GetNumLogEntries()"), "2");
    Lua("RemoveLogEntry(0)");
    EXPECT_EQ(Lua("return GetNumLogEntries()"), "1");
    EXPECT_EQ(Lua("return GetLogEntry(0)"), "second");
    // GetLog numbers the entries by their present position, so the former entry 1 prints as 0 once
    // the first is removed.
    EXPECT_EQ(Lua("return GetLog()"), "0.) second\n\n");
}

}  // namespace
