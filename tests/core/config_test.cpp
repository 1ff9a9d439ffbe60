/*
 * Checks how settings are stored and read back through TPlatform: defaults, overwriting, the
 * integer reading behind IsEnabled, and one key that also sets a static of TTextGraphic. The
 * settings live in the static TConfig::mConfigMap, so the fixture empties it before and after each
 * test.
 */
#include "core/config.h"
#include "core/platform.h"

#include <gtest/gtest.h>

#include "core/text_graphic.h"

namespace {

class ConfigTest : public testing::Test {
protected:
    void SetUp() override { TConfig::mConfigMap.clear(); }
    void TearDown() override { TConfig::mConfigMap.clear(); }
};

TEST_F(ConfigTest, GetConfigNeverStoresTheDefault) {
    EXPECT_EQ(TPlatform::GetConfig("never", "x"), str("x"));
    EXPECT_EQ(TPlatform::GetConfig("never", ""), str(""));
    EXPECT_TRUE(TConfig::mConfigMap.empty());

    TPlatform::SetConfig("Key", "one");
    TPlatform::SetConfig("Key", "two");
    EXPECT_EQ(TPlatform::GetConfig("Key", "x"), str("two"));
    EXPECT_EQ(TPlatform::GetConfig("key", "x"), str("x"));  // case matters
    TPlatform::SetConfig("blank", "");
    EXPECT_EQ(TPlatform::GetConfig("blank", "x"), str(""));
}

TEST_F(ConfigTest, IsEnabledReadsTheIntegerValue) {
    struct Case {
        char const* value;
        bool enabled;
    };
    // The leading integer decides, and a nonzero one enables: "2x" reads as 2 and is on, while
    // "yes" has no digits, reads as 0 and is off.
    Case const cases[] = {{"1", true}, {"0", false}, {"", false}, {"7", true},
                          {"-1", true}, {"yes", false}, {"2x", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        TPlatform::SetConfig("switch", c.value);
        EXPECT_EQ(TPlatform::IsEnabled("switch"), c.enabled);
    }
    EXPECT_FALSE(TPlatform::IsEnabled("absent"));
}

TEST_F(ConfigTest, LegacyLineWrapTurnsOnWhateverTheValue) {
    TTextGraphic::mLegacyLineWrap = false;
    TPlatform::SetConfig("legacylinewrapx", "1");
    EXPECT_FALSE(TTextGraphic::mLegacyLineWrap);
    TPlatform::SetConfig("legacylinewrap", "0");
    EXPECT_TRUE(TTextGraphic::mLegacyLineWrap);
    EXPECT_EQ(TPlatform::GetConfig("legacylinewrap", "x"), str("0"));
    // Clearing the map in TearDown does not touch this static, so the test resets it itself.
    TTextGraphic::mLegacyLineWrap = false;
}

}  // namespace
