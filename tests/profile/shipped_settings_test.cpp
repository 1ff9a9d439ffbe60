// The demo's own settings file ("assets/settings.xml") as the game ships it.
#include <gtest/gtest.h>

#include <string>

#include "files/xml_node.h"
#include "profile/profile_fixture.h"

namespace {

class ShippedSettingsTest : public qztest::ProfileTest {};

// The shipped game names no hiscore server, so its profile keeps local tables only.
TEST_F(ShippedSettingsTest, TheDemoKeepsLocalHiscores) {
    std::string text = qztest::ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/settings.xml");
    ASSERT_FALSE(text.empty());
    TXmlNode document;
    document.ParseString(text.c_str());
    TXmlNode* settings = document.GetChild("settings");
    ASSERT_NE(settings, nullptr);
    // As the platform reads the file at start-up: every child a configuration value.
    str name;
    TXmlNode* child = nullptr;
    settings->ResetChildren();
    while (settings->GetNextChild(&name, &child)) {
        TPlatform::SetConfig(name, child->GetContent());
    }
    TSettings* s = Create();
    EXPECT_EQ(s->mHighScoreMode, TSettings::kLocalScores);
}

}  // namespace
