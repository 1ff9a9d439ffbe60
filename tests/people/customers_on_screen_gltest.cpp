// The demo's customers on screen under Xvfb, in the demo restaurant: every customer type in
// every colour in line with its hearts, and seated parties eating, asking, angry and paying.
// The pictures go to build/artifacts/ (customers_sheet.png, customers_line.png); the test
// checks that the colours show where the figures stand.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/renderer.h"
#include "levels/restaurant.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/customer.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_platform.h"

namespace {

using qztest::TTestDisplay;
typedef std::unique_ptr<TParty> TPartyRef;

char const* const kTypes[] = {"villager", "hunter", "elder", "family"};
int const kSizes[] = {2, 1, 2, 4};

class CustomersOnScreen : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        std::string source = std::string(QZ_SOURCE_DIR) + "/assets";
        fs::copy(source, mPlatform.AssetPath(""),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        qztest::TTestPlatform::Rescan();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->mGameClock.Reset();
        gSettings->mGameClock.Start();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        gSettings->SetCurrentRestaurantByName("prehistoric");
        gSettings->SetCurrentLevel(2);
        TCustomerSettings::LoadCustomerColors();
        TCustomerAnimationManager::Initialize();
        TGameLuaAPI::CreateInstance();
        mTypes.reset(new TCustomerSettings());
    }
    void TearDown() override {
        mParties.clear();
        mTypes.reset();
        TGameLuaAPI::DestroyInstance();
        TCustomerAnimationManager::Release();
        TRestaurantSettings::Release();
        TSettings::DeleteSettings();
    }

    TParty* Make(char const* type, std::vector<eCustomerColors> colours) {
        TCustomerDef def = mTypes->CreateCustomerDefinition(type);
        mParties.emplace_back(new TParty(static_cast<unsigned short>(mParties.size()),
                                         int(colours.size()), colours.data(), def, 0, -1));
        mParties.back()->ResetStateTimer();
        return mParties.back().get();
    }

    // Time passes for the animations, and the draw pass uploads their frames.
    void Pass(unsigned ms) {
        for (unsigned t = 0; t < ms; t += 16) {
            mTimer.Advance(16);
            mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextIdle);
        }
        mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextDraw);
    }

    // Legs first, then the figures, then the hearts, party by party.
    void DrawParties() {
        for (TPartyRef const& party : mParties) {
            party->DrawLegs();
            party->Draw(false, true);
            party->DrawHearts();
        }
    }

    // The pixel is the colour scaled by a green key's shade (at least a third of it).
    static bool Shade(TColor32 p, TColor32 t) {
        int pc[3] = {p.Red(), p.Green(), p.Blue()}, tc[3] = {t.Red(), t.Green(), t.Blue()};
        int m = 0;
        for (int c = 1; c < 3; ++c) {
            m = tc[c] > tc[m] ? c : m;
        }
        double f = tc[m] > 0 ? double(pc[m]) / tc[m] : 0;
        if (f < 0.35 || f > 1.01) {
            return false;
        }
        for (int c = 0; c < 3; ++c) {
            if (std::abs(pc[c] - int(tc[c] * f)) > 8) {
                return false;
            }
        }
        return true;
    }

    // True when enough pixels of the box around the figure show its colour.
    static bool ShowsColour(std::vector<TColor32> const& frame, TCustomer const& figure) {
        TColor32 colour(TCustomerSettings::GetCustomerColor(figure.GetColor()));
        int cx = int(figure.GetPosition().x), cy = int(figure.GetPosition().y);
        int count = 0;
        for (int y = std::max(0, cy - 90); y < std::min(600, cy + 30); ++y) {
            for (int x = std::max(0, cx - 30); x < std::min(800, cx + 30); ++x) {
                count += Shade(frame[size_t(y * 800 + x)], colour) ? 1 : 0;
            }
        }
        return count >= 50;
    }

    qztest::TTestPlatform mPlatform;
    TTestDisplay mDisplay;
    qztest::ManualTimer mTimer{1000};
    std::unique_ptr<TCustomerSettings> mTypes;
    std::vector<TPartyRef> mParties;
};

TEST_F(CustomersOnScreen, EveryTypeInEveryColour) {
    // Rows by type, columns by colour.
    for (int t = 0; t < 4; ++t) {
        for (int c = 0; c < 6; ++c) {
            std::vector<eCustomerColors> colours(size_t(kSizes[t]), eCustomerColors(c));
            TParty* party = Make(kTypes[t], colours);
            party->SetInLine(TPoint(30 + c * 130, 130 + t * 145), false);
            party->mState.mHearts = 10 - c - t;
        }
    }
    for (TPartyRef const& party : mParties) {
        for (TCustomer* customer : party->mCustomers) {
            customer->SetHearts(party->mState.mHearts);
            customer->PlayStandingAnimation(true);
        }
    }
    Pass(400);
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TURect(0, 0, 800, 600), TColor(0.85f, 0.8f, 0.7f, 1),
                       boost::shared_ptr<TTexture>());
    ASSERT_TRUE(renderer->Begin2d());
    DrawParties();
    renderer->End2d();
    std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
    EXPECT_TRUE(TTestDisplay::SaveFrame("customers_sheet.png", 800, 600));
    renderer->EndDraw(true);
    // Grey figures are grey in parts only; the five colours show on every figure.
    for (TPartyRef const& party : mParties) {
        for (TCustomer* customer : party->mCustomers) {
            if (customer->GetColor() != kCustomerGrey) {
                EXPECT_TRUE(ShowsColour(frame, *customer))
                    << customer->GetArtFolder().c_str() << " colour " << customer->GetColor();
            }
        }
    }
}

TEST_F(CustomersOnScreen, ALineAndSeatedPartiesInTheRestaurant) {
    TRestaurant scene;
    scene.Initialize();
    scene.SetupForLevel();

    // A full line down the left, nearest the door first.
    eCustomerColors const line[6][4] = {
        {kCustomerRed, kCustomerBlue},
        {kCustomerGreen},
        {kCustomerYellow, kCustomerPurple},
        {kCustomerBlue, kCustomerBlue, kCustomerGreen, kCustomerRed},
        {kCustomerPurple},
        {kCustomerGrey, kCustomerYellow}};
    int const lineSizes[6] = {2, 1, 2, 4, 1, 2};
    char const* const lineTypes[6] = {"villager", "hunter", "elder", "family", "hunter",
                                      "villager"};
    for (int i = 0; i < 6; ++i) {
        TParty* party = Make(lineTypes[i], std::vector<eCustomerColors>(
                                               line[i], line[i] + lineSizes[i]));
        party->SetInLine(TPoint(40, 590 - i * 88), false);
        party->mState.mHearts = 10 - i;
    }
    mParties[4]->mState.mHearts = 1;

    // Seated parties, on chairs as a table would place them: eating, asking for dessert,
    // angry at one heart, and paying with coins flying out of the hearts.
    struct TSeated {
        char const* type;
        std::vector<eCustomerColors> colours;
        eCustomerStates state;
        int x, y, hearts;
    } const seated[] = {
        {"villager", {kCustomerRed, kCustomerRed}, kStateEating, 330, 330, 8},
        {"family", {kCustomerGreen, kCustomerYellow, kCustomerPurple}, kStateWantsDessert, 560,
         330, 6},
        {"elder", {kCustomerBlue, kCustomerBlue}, kStateReadyToOrder, 330, 520, 1},
        {"hunter", {kCustomerYellow, kCustomerPurple}, kStatePaying, 560, 520, 9},
    };
    std::vector<TParty*> tables;
    for (TSeated const& s : seated) {
        TParty* party = Make(s.type, s.colours);
        party->mState.mHearts = s.hearts;
        int seat = 0;
        for (TCustomer* customer : party->mCustomers) {
            customer->SetHearts(s.hearts);
            // Left, right, then the middle of the table's near side.
            bool right = seat % 2 == 1;
            int x = seat == 2 ? s.x : s.x + (right ? 45 : -45);
            customer->SetLocation(TPoint(x, s.y - 40 + (seat / 2) * 40), right, false);
            ++seat;
        }
        party->CreateDrawList();
        party->SetHeartLocation(TPoint(s.x + 80, s.y - 100), true);
        party->mState.mLocation = TPoint(s.x, s.y);
        party->SetState(s.state);
        tables.push_back(party);
    }
    for (int i = 0; i < 6; ++i) {
        for (TCustomer* customer : mParties[size_t(i)]->mCustomers) {
            customer->SetHearts(mParties[size_t(i)]->mState.mHearts);
            customer->PlayStandingAnimation(true);
        }
    }
    // The elders have lost their patience: a looping smoke.
    for (TCustomer* customer : tables[2]->mCustomers) {
        customer->TriggerAngerSmoke(true, -1);
    }
    // The coins of the paying party halfway up.
    Pass(300);
    for (int i = 0; i < TParty::kNumHeartFlips; ++i) {
        tables[3]->mHeartFlips[i].Update(0.05f);
        tables[3]->mHeartFlips[i].Update(0.3f);
    }
    Pass(32);

    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1), boost::shared_ptr<TTexture>());
    ASSERT_TRUE(renderer->Begin2d());
    scene.Draw(false, false);
    scene.DrawCounter();
    DrawParties();
    scene.DrawOverlay();
    renderer->End2d();
    std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
    EXPECT_TRUE(TTestDisplay::SaveFrame("customers_line.png", 800, 600));
    renderer->EndDraw(true);
    for (TPartyRef const& party : mParties) {
        for (TCustomer* customer : party->mCustomers) {
            if (customer->GetColor() != kCustomerGrey) {
                EXPECT_TRUE(ShowsColour(frame, *customer))
                    << customer->GetArtFolder().c_str() << " colour " << customer->GetColor();
            }
        }
    }
}

}  // namespace
