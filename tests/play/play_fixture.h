// The test bed of level play's bookkeeping: a running platform over a scratch asset folder
// that holds only the data files a test writes, the profile (for the game clock and the
// two-player questions), a string sheet with the bubble lines, and helpers to read the score
// manager's bubbles.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/string_table.h"
#include "platform/platform.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "support/test_platform.h"

namespace qztest {

// Action points 10 x the action (ticket 10 ... warmth 130) and the default chair bonus.
inline std::string ActionPointsFile() {
    static char const* const keys[] = {"ticket", "food",    "dessert",    "dishes", "check",
                                       "drinks", "snack",   "mop",        "camera", "flowers",
                                       "starstruck", "flirt", "warmth"};
    std::string body = "<dataroot><actionpoints>"
                       "<maxChairBonusMultiplier>4</maxChairBonusMultiplier>"
                       "<baseChairBonus>100</baseChairBonus>";
    for (int i = 0; i < 13; ++i) {
        body += "<" + std::string(keys[i]) + ">" + std::to_string(10 * (i + 1)) + "</" + keys[i] +
                ">";
    }
    return body + "</actionpoints></dataroot>";
}

inline std::string StringSheet() {
    static char const* const rows[][2] = {
        {"orderchain", "Order chain x%1%"}, {"foodchain", "Food chain x%1%"},
        {"dessertchain", "Dessert chain x%1%"}, {"disheschain", "Dishes chain x%1%"},
        {"checkchain", "Check chain x%1%"}, {"snackchain", "Snack chain x%1%"},
        {"mopchain", "Mop chain x%1%"}, {"starstruck", "Star struck!"},
        {"flirtbonus", "Sweet talk!"}, {"warmthbonus", "Warm and cosy!"},
        {"colorchain", "Colour match x%1%"}};
    std::string sheet = "<Workbook><Worksheet Name=\"strings\"><Table>";
    for (auto const& row : rows) {
        sheet += std::string("<Row><Cell><Data Type=\"String\">") + row[0] +
                 "</Data></Cell><Cell><Data Type=\"String\">" + row[1] + "</Data></Cell></Row>";
    }
    return sheet + "</Table></Worksheet></Workbook>";
}

class PlayTest : public testing::Test {
protected:
    void SetUp() override {
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        mPlatform.WriteAsset("strings.xml", StringSheet());
        ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->LoadStringTable("strings.xml"));
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->mGameClock.Reset();
    }
    void TearDown() override { TSettings::DeleteSettings(); }

    void WriteActionPoints(std::string const& text = ActionPointsFile()) {
        mPlatform.WriteAsset("config/actionpoints.xml", text);
    }

    // The bubbles' texts, colours and places, in list order.
    static std::vector<std::string> Texts(TScoreManager const& manager) {
        std::vector<std::string> texts;
        for (TScoreBubble* bubble : manager.mBubbles) {
            texts.push_back(bubble->mText.c_str() ? bubble->mText.c_str() : "");
        }
        return texts;
    }

    TPlatform* Platform() { return mPlatform.Get(); }

    TTestPlatform mPlatform;
};

}  // namespace qztest
