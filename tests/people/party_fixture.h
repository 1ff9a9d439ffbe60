// The parties' test bed: a running platform over a scratch asset folder that holds only the
// customer types a test writes (no art, so every figure takes its no-art path), the profile for
// the game clock and the gameplay generator, and helpers that build parties and step them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "levels/restaurant_settings.h"
#include "people/customer.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "support/test_platform.h"

namespace qztest {

// A type whose times are easy to step in quarter seconds.
inline std::string DinerType(std::string const& id, std::string const& extra) {
    return "<customer><id>" + id +
           "</id><graphicType>guest</graphicType>"
           "<timeMood>2</timeMood><colorMood>1</colorMood><baseTip>10</baseTip>"
           "<moodTip>2.5</moodTip><dessertMood>5</dessertMood><numMeals>1</numMeals>"
           "<waiting_MadMS>4000</waiting_MadMS><deciding_DurationMS>3000</deciding_DurationMS>"
           "<ready_HappyMS>2000</ready_HappyMS><ready_MadMS>5000</ready_MadMS>"
           "<ordered_HappyMS>2000</ordered_HappyMS><ordered_MadMS>6000</ordered_MadMS>"
           "<eating_DurationMS>5000</eating_DurationMS>"
           "<orderdessert_HappyMS>2000</orderdessert_HappyMS>"
           "<orderdessert_MadMS>5000</orderdessert_MadMS>"
           "<eatingdessert_DurationMS>3000</eatingdessert_DurationMS>"
           "<check_HappyMS>2000</check_HappyMS><check_MadMS>5000</check_MadMS>"
           "<snack_HappyMS>2000</snack_HappyMS><snack_MadMS>4000</snack_MadMS>"
           "<special_HappyMS>2000</special_HappyMS><special_MadMS>4000</special_MadMS>" +
           extra + "</customer>";
}

inline std::string TypeFile() {
    return "<dataroot>" + DinerType("diner", "") +
           DinerType("grumpy", "<check_MadMS>-5000</check_MadMS>") +
           DinerType("tourists",
                     "<graphicType>tourist_man</graphicType><specialChance>1.0</specialChance>") +
           DinerType("lovers",
                     "<graphicType>lovebird_guy</graphicType>"
                     "<graphicOverride2>lovebird_girl</graphicOverride2>"
                     "<specialChance>0.5</specialChance>") +
           DinerType("spillers", "<spillChance>0.3</spillChance><spillTimer>2</spillTimer>") +
           DinerType("kids",
                     "<graphicType>kid_boy</graphicType>"
                     "<graphicOverride6>last_one</graphicOverride6>") +
           DinerType("noisy",
                     "<noiseEffect>2</noiseEffect><loveEffect>-1</loveEffect>"
                     "<noiseRate>3</noiseRate>") +
           DinerType("lost", "<graphicType>lost_figure</graphicType>") + "</dataroot>";
}

class PartyTest : public testing::Test {
protected:
    void SetUp() override {
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        mPlatform.WriteAsset("config/customer.xml", TypeFile());
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->mGameClock.Reset();
        gSettings->mReplaying = false;
        mTypes.reset(new TCustomerSettings());
        // Until the game's main function makes it, every test has its own.
        TCustomerAnimationManager::Initialize();
    }
    void TearDown() override {
        for (TInteraction* effect : mInteractions) {
            delete effect;
        }
        mInteractions.clear();
        mTypes.reset();
        TCustomerAnimationManager::Release();
        TRestaurantSettings::Release();
        TSettings::DeleteSettings();
    }

    std::unique_ptr<TParty> Make(std::string const& type, std::vector<eCustomerColors> colours,
                                 int snackChance = 0, int reservation = -1, unsigned short id = 0) {
        TCustomerDef def = mTypes->CreateCustomerDefinition(type.c_str());
        std::unique_ptr<TParty> party(
            new TParty(id, int(colours.size()), colours.data(), def, snackChance, reservation));
        party->ResetStateTimer();
        return party;
    }

    // n updates of dt in line or at a table; false as soon as the party left for good.
    bool Step(TParty& party, int n, float dt = 0.25f, bool dessert = true, bool spilled = false,
              TScoreManager* score = nullptr) {
        for (int i = 0; i < n; ++i) {
            if (!party.Update(dt, nullptr, mTables, score, nullptr, mInteractions, spilled,
                              dessert)) {
                return false;
            }
        }
        return true;
    }

    TTestPlatform mPlatform;
    std::unique_ptr<TCustomerSettings> mTypes;
    TTableList mTables;
    TInteractionList mInteractions;
};

}  // namespace qztest
