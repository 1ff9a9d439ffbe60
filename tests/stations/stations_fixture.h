// The stations' test bed: a running platform over a scratch asset folder holding only what a
// test writes, the profile for the game clock, a score manager with known points, and the
// small stations of the test tree: one that only keeps the interface, and an eating station
// with the hit test that tables add later.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "levels/restaurant_settings.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "platform/platform.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "stations/eating_station.h"
#include "stations/station.h"
#include "support/test_platform.h"

namespace qztest {

class TPlainStation : public IStation {
public:
    int GetSortValue() override { return 7; }
    void Draw() override {}
    TPoint GetStandingSpot() override { return TPoint(30, 40); }
    bool HitTest(int, TPoint const&, TTutorial*, unsigned char*) override { return false; }
    bool ArrivedAtStation(TYoz*, TScoreManager*, TTutorial*, unsigned char) override {
        return true;
    }
    void SaveState(TStateList&) override {}
    bool RestoreState(TStateCursor&) override { return true; }
};

class TTestEatingStation : public TEatingStation {
public:
    TTestEatingStation(int number, int seats, bool wrap = true, bool zoned = false,
                       bool highChairs = true)
        : TEatingStation(number, seats, wrap, zoned, highChairs, nullptr) {}
    bool HitTest(int, TPoint const& point, TTutorial*, unsigned char*) override {
        return point.x >= mBox.left && point.x < mBox.right && point.y >= mBox.top &&
               point.y < mBox.bottom;
    }
};

inline std::string StationActionPoints() {
    return "<dataroot><actionpoints><maxChairBonusMultiplier>4</maxChairBonusMultiplier>"
           "<baseChairBonus>100</baseChairBonus><flowers>50</flowers></actionpoints>"
           "</dataroot>";
}

class StationTest : public testing::Test {
protected:
    void SetUp() override {
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        mPlatform.WriteAsset("config/actionpoints.xml", StationActionPoints());
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->mGameClock.Reset();
        gSettings->mReplaying = true;  // silent
        IStation::mStationIdCounter = 0;
    }
    void TearDown() override {
        TRestaurantSettings::Release();
        TSettings::DeleteSettings();
    }

    TTestPlatform mPlatform;
};

}  // namespace qztest
