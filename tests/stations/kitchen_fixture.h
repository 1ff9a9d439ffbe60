// The kitchen's test bed under Xvfb: the demo restaurant made current, with the demo's
// station, tray, entree, chef and interface art and its sound effects copied into the scratch
// asset folder, the profile playing aloud (not replaying), and helpers that move the game
// clock, draw a frame and read it back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/restaurant_info.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "stations/kitchen_assets.h"
#include "stations_fixture.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace qztest {

// One occupied hand of a waitress.
struct THeld {
    ECarryables kind;
    int param;
    int extra;
};

// A waitress outside a level: no configuration, no world, her own clothing.
inline TYoz Waitress(int player) { return TYoz(nullptr, nullptr, false, player, false); }

// Her occupied hands, front first, over all six slots.
inline std::vector<THeld> Held(TYoz const& yoz) {
    std::vector<THeld> held;
    for (TYoz::THandState const& hand : yoz.mState.mHands) {
        if (hand.mKind != kCarryNothing) {
            held.push_back(THeld{hand.mKind, hand.mParam, hand.mExtra});
        }
    }
    return held;
}

// Empties her hands and puts the items into the first ones, as a snapshot would leave them.
inline void Hold(TYoz& yoz, std::vector<THeld> const& items) {
    for (TYoz::THandState& hand : yoz.mState.mHands) {
        hand = TYoz::THandState();
    }
    for (size_t i = 0; i < items.size() && i < size_t(TYoz::kNumHands); ++i) {
        yoz.mState.mHands[i].mKind = items[i].kind;
        yoz.mState.mHands[i].mParam = items[i].param;
        yoz.mState.mHands[i].mExtra = items[i].extra;
    }
}

std::string const kDemoRestaurant = "downloads/_default/restaurants/prehistoric";

class KitchenTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        mPlatform.AddRasteriser();
        namespace fs = std::filesystem;
        std::string const source = std::string(QZ_SOURCE_DIR) + "/assets/";
        for (char const* folder : {kDemoRestaurant.c_str(), "furniture", "accessories", "ui",
                                   "audio/sfx", "people/chef", "food/entre/mammothribs", "fx"}) {
            fs::create_directories(fs::path(mPlatform.AssetPath(folder)).parent_path());
            fs::copy(source + folder, mPlatform.AssetPath(folder),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        for (char const* file : {"fonts/default.mvec", "config/customer.xml",
                                 "customers/colors.xml", "ramanimation.png"}) {
            fs::create_directories(fs::path(mPlatform.AssetPath(file)).parent_path());
            fs::copy_file(source + file, mPlatform.AssetPath(file),
                          fs::copy_options::overwrite_existing);
        }
        // The file layer keeps what it has scanned: files are left out before the scan.
        for (std::string const& name : LeftOut()) {
            fs::remove(mPlatform.AssetPath(name));
        }
        mPlatform.Rescan();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        gSettings->SetCurrentRestaurantByName("prehistoric");
        TRestaurantSettings::InitializeRestaurantSettings();
        gSettings->mReplaying = false;
    }
    void TearDown() override {
        StationTest::TearDown();
        TRestaurantInfo::Release();
    }

    // Demo files the test's asset folder goes without.
    virtual std::vector<std::string> LeftOut() const { return {}; }

    // A restaurant file of the scratch folder.
    std::string Demo(std::string const& name) const {
        return mPlatform.AssetPath(kDemoRestaurant + "/" + name);
    }
    // Replaces the demo's setup after editing its text.
    void EditSetup(std::function<void(std::string&)> const& edit) {
        std::string setup = ReadWholeFile(Demo("setup.xml"));
        edit(setup);
        mPlatform.WriteAsset(kDemoRestaurant + "/setup.xml", setup);
        // The settings read a file again only when it is another one.
        TRestaurantSettings::Release();
        TRestaurantSettings::InitializeRestaurantSettings();
    }

    // Moves the game clock and runs what waits on it.
    void Pass(unsigned ms) {
        for (unsigned done = 0; done < ms; done += 10) {
            gSettings->mGameClock.SetTime(gSettings->mGameClock.GetTime() + 10);
            mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextIdle);
        }
    }
    static unsigned Sounds() { return kitchen::PlayLog().mCount; }
    static std::string LastSound() { return kitchen::PlayLog().mLast.c_str(); }

    // One frame on a flat floor, read back whole; saved when a name is given.
    std::vector<TColor32> Frame(std::function<void()> const& draw,
                                std::string const& save = "") {
        mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextDraw);
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0.2f, 0.3f, 0.3f, 1),
                           boost::shared_ptr<TTexture>());
        EXPECT_TRUE(renderer->Begin2d());
        draw();
        renderer->End2d();
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
        if (!save.empty()) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(save, 800, 600));
        }
        renderer->EndDraw(true);
        return frame;
    }
    // How many pixels differ between two frames inside a rectangle.
    static int Changed(std::vector<TColor32> const& a, std::vector<TColor32> const& b,
                       TRect const& r) {
        int n = 0;
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, 600); ++y) {
            for (int x = std::max(r.left, 0); x < std::min(r.right, 800); ++x) {
                size_t i = size_t(y) * 800 + size_t(x);
                n += a[i].value != b[i].value ? 1 : 0;
            }
        }
        return n;
    }

    TTestDisplay mDisplay;
};

}  // namespace qztest
