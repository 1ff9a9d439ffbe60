/*
 * Checks the configuration map behind TPlatform's static calls, together with the settings that
 * have an effect when they are stored. Values go in as text through SetConfig and come back
 * through GetConfig, or through IsEnabled as a yes or no. The map is static, so the fixture
 * empties it around each test. The cheat tests follow one path: a stored code and key are
 * combined, compared with the computer id and turned into a further entry, cheatmode.
 */
#include "platform/config.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include "base/encrypt.h"
#include "graphics/text_graphic.h"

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
    // The text is read as a leading integer and any non-zero result enables: "2x" reads as 2 and
    // is on, while "yes" has no digits, reads as 0 and is off.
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
    // This flag lives outside the map, so the fixture does not reset it; the test clears it here
    // and again at the end.
    TTextGraphic::mLegacyLineWrap = false;
    TPlatform::SetConfig("legacylinewrapx", "1");
    EXPECT_FALSE(TTextGraphic::mLegacyLineWrap);
    TPlatform::SetConfig("legacylinewrap", "0");
    EXPECT_TRUE(TTextGraphic::mLegacyLineWrap);
    EXPECT_EQ(TPlatform::GetConfig("legacylinewrap", "x"), str("0"));
    TTextGraphic::mLegacyLineWrap = false;
}

TEST_F(ConfigTest, StoringTheKeyWithoutACheatCodeLeavesCheatModeAbsent) {
    TPlatform::SetConfig("encryptionkey", "QWERTYUIOPas");
    // Storing the key creates an empty code entry, but an empty code is not checked, so no mode is
    // decided and no computer id is needed.
    EXPECT_EQ(TConfig::mConfigMap.count("cheatcode"), 1u);
    EXPECT_EQ(TPlatform::GetConfig("cheatcode", "x"), str(""));
    EXPECT_EQ(TConfig::mConfigMap.count("cheatmode"), 0u);
    EXPECT_EQ(TConfig::mConfigMap.count("computerid"), 0u);
}

TEST_F(ConfigTest, CheatModeIsOnOnlyForACodeThatDeciphersToThisMachine) {
    str const key = "QWERTYUIOPas";
    str const id = "ABCDEFGHIJKLMNOP";
    // Enciphering the id with the same key makes a code that deciphers back to that id. The next
    // one deciphers as well, but to a different id.
    str const good = TEncrypt(key).EncryptStr(id);
    str const other = TEncrypt(key).EncryptStr("PONMLKJIHGFEDCBA");
    struct Case {
        char const* name;
        str computerId;
        str code;
        char const* cheatMode;
    };
    Case const cases[] = {
        {"matching code", id, good, "1"},
        {"another machine's code", id, other, "0"},
        {"code that does not decipher", id, "garbage!", "0"},
        {"undecipherable code, no id yet", "", "garbage!", "0"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TConfig::mConfigMap.clear();
        // The last case leaves the id out; the count at the end of the loop shows that the check
        // then creates the entry itself.
        if (c.computerId.length() > 0) {
            TPlatform::SetConfig("computerid", c.computerId);
        }
        // The order of arrival does not matter: the second store decides.
        TPlatform::SetConfig("cheatcode", c.code);
        EXPECT_EQ(TConfig::mConfigMap.count("cheatmode"), 0u);
        TPlatform::SetConfig("encryptionkey", key);
        EXPECT_EQ(TPlatform::GetConfig("cheatmode", "x"), str(c.cheatMode));
        EXPECT_EQ(TPlatform::GetConfig("cheatcode", ""), c.code);  // kept enciphered
        EXPECT_EQ(TConfig::mConfigMap.count("computerid"), 1u);
    }

    // An empty code later leaves the mode as it was.
    TConfig::mConfigMap.clear();
    // Here the key comes before the code, the reverse of the loop above, and the code's arrival
    // triggers the check.
    TPlatform::SetConfig("computerid", id);
    TPlatform::SetConfig("encryptionkey", key);
    TPlatform::SetConfig("cheatcode", good);
    TPlatform::SetConfig("cheatcode", "");
    EXPECT_EQ(TPlatform::GetConfig("cheatmode", "x"), str("1"));
}

}  // namespace
