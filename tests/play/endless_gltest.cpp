// Endless play on the demo restaurant's endless shift: the upgrade screen's buttons as the game
// builds them, buying upgrades (their effects on the world, the new table and its metric
// line), and a restart that takes every bought upgrade back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontend/text_drop_button.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/upgrade_picker.h"
#include "people/pathfinder.h"
#include "people/yoz.h"
#include "play/game_event.h"
#include "play/game_window_fixture.h"
#include "stations/bench.h"
#include "stations/oven.h"
#include "stations/table.h"
#include "ui/text.h"

namespace {

class EndlessTest : public qztest::GameWindowTest {
protected:
    // The setting goes in through this hook of the base fixture; TearDown overwrites it again.
    void BeforeProfile() override { TPlatform::SetConfig(TPlatform::kFirstPeek, "1"); }
    void TearDown() override {
        // The base fixture is torn down first, while the setting still holds. SetConfig is static,
        // so a value left in place would outlive this test object.
        qztest::GameWindowTest::TearDown();
        TPlatform::SetConfig(TPlatform::kFirstPeek, "");
    }

    // The easy endless shift, its tutorial already played, running.
    TGame* OpenShift() {
        // A user is created only if there is none yet; the settings calls that follow, and then
        // OpenGame, rely on this order.
        if (gSettings->GetNumUsers() == 0) {
            gSettings->CreateNewUser("Ann");
        }
        gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
        gSettings->SetCurrentLevel(0);
        gSettings->PlayedEndlessTutorial();
        TGame* game = OpenGame();
        if (game) {
            PlayThroughIntro(game);
        }
        // May be null when the game did not open, so callers assert on it before use.
        return game;
    }
    // The upgrade screen as the player opens it, by the game's "upgrade" button.
    TUpgradePicker* OpenUpgradeScreen(TGame* game) {
        TWindow* button = game->GetChildWindow("upgrade", -1);
        // The enabled flag is forced on, so the click does not depend on whether the game has
        // enabled the button by now.
        button->SetFlags(button->GetFlags() | TWindow::kWindowEnabled);
        Click(button);
        // A negative result means the screen did not come to the top within 5 steps; the caller
        // then gets null.
        if (StepUntilTop("scripts/upgrades.lua", 5) < 0) {
            return nullptr;
        }
        TWindow* top = mManager->GetTopModalWindow();
        return top ? TWindow::GetCast<TUpgradePicker>(top->GetChildWindow("upgradepicker", -1))
                   : nullptr;
    }
    // The metrics file split into lines without their line breaks, oldest first if the game
    // appends, so tests look at the back for the latest entry.
    std::vector<std::string> MetricLines() {
        std::istringstream in(qztest::ReadWholeFile(std::string(TFile::mUserDir.c_str()) +
                                                    "/metrics.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Position of the named upgrade in the game's list, or -1 if it is not there; callers check
    // for that before using it as an index.
    static int UpgradeIndex(TGame* game, char const* name) {
        for (int i = 0; i < game->mUpgrades.NumUpgrades(); ++i) {
            if (game->mUpgrades.GetUpgrade(i)->mName == str(name)) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(EndlessTest, TheUpgradeScreenOffersTheNewTableFirstOnRadioButtonsCentredOnTheirFrames) {
    TGame* game = OpenShift();
    ASSERT_NE(game, nullptr);
    // Slot 0 is expected to hold the table below, which presumes that a table can still be bought
    // in this shift.
    ASSERT_TRUE(game->TableUpgradeAvailable());
    TUpgradePicker* picker = OpenUpgradeScreen(game);
    ASSERT_EQ(TopName(), "scripts/upgrades.lua");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(std::string(picker->GetName(0).c_str()), "table");
    TWindow* bench = picker->GetChildWindow("benchheader", -1);
    ASSERT_NE(bench, nullptr);
    EXPECT_EQ((bench->GetFlags() & TWindow::kWindowEnabled) != 0,
              game->GetLevelManager()->GetLayout().HasBench());
    TWindow* upgrade = game->GetChildWindow("upgrade", -1);
    // OpenUpgradeScreen forced this button on, so finding it disabled shows that opening the
    // screen switched it off.
    EXPECT_FALSE(upgrade->GetFlags() & TWindow::kWindowEnabled);

    for (int slot = 0; slot < TUpgradePicker::kSlots; ++slot) {
        std::string name = "upgrade" + std::to_string(slot);
        TTextDropButton* button =
            TWindow::GetCast<TTextDropButton>(picker->GetChildWindow(name.c_str(), 1));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->GetType(), TButton::kRadio);
        // Only slot 0 carries the group start flag, which makes all the slots one radio group.
        EXPECT_EQ((button->GetFlags() & TButton::kGroupStartFlag) != 0, slot == 0) << name;
        ASSERT_NE(picker->GetIcon(slot).length(), 0u) << name;
        str folder = gSettings->GetCurrentRestaurantFolder();
        // The restaurant's own picture is tried first, then the common one of the same name.
        boost::shared_ptr<TTexture> face = TTexture::Get(folder + picker->GetIcon(slot) + "_a", 0);
        if (!face) {
            face = TTexture::Get(picker->GetIcon(slot) + "_a", 0);
        }
        ASSERT_TRUE(face) << name;
        int w = int(face->GetWidth()), h = int(face->GetHeight());
        EXPECT_EQ(int(button->GetWindowWidth()), w);
        EXPECT_EQ(int(button->GetWindowHeight()), h);
        TRect box, frame;
        button->GetWindowRect(&box);
        picker->GetWindowRect(&frame);
        // Slot centres lie 150 pixels apart, starting 112 from the picker's left edge: 112, 262,
        // 412. A face 60 wide in slot 1 thus begins at 262 - 30 = 232.
        EXPECT_EQ(box.left - frame.left, 150 * slot + 112 - w / 2) << name;
        EXPECT_EQ(box.top - frame.top, 150 - h / 2) << name;
        // Four layers, each with a picture: normal, pressed and the two hover faces.
        for (unsigned layer = 0; layer < TButton::kLayerCount; ++layer) {
            EXPECT_EQ(button->GetLayer(layer).size(), 1u) << name << " layer " << layer;
        }
        // The text windows are numbered from 1, the buttons from 0, so "upgrade0" belongs with
        // "item1".
        std::string item = "item" + std::to_string(slot + 1);
        TText* text = TWindow::GetCast<TText>(picker->GetChildWindow(item.c_str(), -1));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text->GetText().c_str()), picker->GetTitle(slot).c_str());
    }
    TWindow* next = picker->GetChildWindow("continue", -1);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->GetFlags() & TWindow::kWindowEnabled);

    // The player's choice shows "continue", which buys it, closes and plays on.
    Click(picker->GetChildWindow("upgrade2", 1));
    Step();
    EXPECT_EQ(picker->GetSelected(), 2);
    EXPECT_TRUE(next->GetFlags() & TWindow::kWindowEnabled);
    // The name is copied now, because "continue" closes the screen and the picker must not be used
    // after that.
    str bought = picker->GetName(2);
    int index = UpgradeIndex(game, bought.c_str());
    ASSERT_GE(index, 0);
    Click(next);
    ASSERT_GE(StepUntilTop(TGame::kGameModalName, 5), 0);
    EXPECT_EQ(game->mUpgrades.GetCount(), 1);
    EXPECT_EQ(game->mUpgrades.GetUpgrade(index)->mLevel, 1);
    // Gone with its screen, the picker's Lua name buys nothing more.
    mManager->ClearDestroyedWindows();
    // Whatever the call prints to stderr is caught and dropped; what counts is that the number of
    // upgrades stays at 1.
    testing::internal::CaptureStderr();
    Lua("ActivateUpgrade()");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(game->mUpgrades.GetCount(), 1);
}

// Upgrades are bought straight through mUpgrades, without the screen and without a step in
// between, so each effect must be in the world when UpgradeItem returns.
TEST_F(EndlessTest, BoughtUpgradesActOnTheWorldAtOnce) {
    TGame* game = OpenShift();
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    ASSERT_NE(world->mBench, nullptr);
    ASSERT_NE(world->mOven, nullptr);
    int const heart = world->mState.mBenchHeartBoost;

    game->mUpgrades.UpgradeItem("bench", game);
    EXPECT_FLOAT_EQ(world->mBench->mPatience, 0.8f);
    EXPECT_TRUE(world->mBench->mEnabled);
    EXPECT_FALSE(world->mBench->mLuxury);
    // The second bench level lowers the patience value further, from 0.8 to 0.65, and only this
    // one turns on the luxury look.
    game->mUpgrades.UpgradeItem("bench", game);
    EXPECT_FLOAT_EQ(world->mBench->mPatience, 0.65f);
    EXPECT_TRUE(world->mBench->mLuxury);
    // Neither bench level may touch the heart boost, which is compared with its value before the
    // first purchase.
    EXPECT_EQ(world->mState.mBenchHeartBoost, heart);

    game->mUpgrades.UpgradeItem("shoes", game);
    EXPECT_FLOAT_EQ(game->GetYoz()->mState.mSpeedMultiplier, 1.15f);
    game->mUpgrades.UpgradeItem("oven", game);
    EXPECT_FLOAT_EQ(world->mOven->mState.mCookTime, 1.6f);
}

TEST_F(EndlessTest, ANewTableStandsWalkedAroundAndClickableInTheSameFrameUntilARestart) {
    TGame* game = OpenShift();
    ASSERT_NE(game, nullptr);
    TGameData* world = game->GetGameData();
    size_t const tables = world->mTables.size();
    size_t const stations = world->mEatingStations.size();
    ASSERT_TRUE(game->TableUpgradeAvailable());
    // A second kind of upgrade, so that the restart has more than the table to take back. It is
    // bought before the table, whose metric line must be the last one.
    game->mUpgrades.UpgradeItem("shoes", game);

    game->mUpgrades.UpgradeItem("table", game);
    ASSERT_EQ(world->mTables.size(), tables + 1);
    // One table may bring more than one eating station, hence at least one more rather than
    // exactly one.
    EXPECT_GE(world->mEatingStations.size(), stations + 1);
    // The new table is expected at the end of the list, so the order of mTables matters here.
    TTable* added = world->mTables.back();
    TRect box = added->BoundingBox();
    TPoint centre((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    EXPECT_TRUE(TPathfinder::SpaceOccupied(TVec2(float(added->mDefaultLocation.x),
                                                 float(added->mDefaultLocation.y))));
    // No step is made between the purchase and the click. The click must queue an event for the
    // new table's own station, not for something that stands nearby.
    ASSERT_TRUE(game->CheckStationClicks(centre));
    ASSERT_FALSE(game->mEventManager.Pending().empty());
    EXPECT_EQ(game->mEventManager.Pending().back().mStationId, added->GetStationId());

    std::vector<std::string> lines = MetricLines();
    ASSERT_FALSE(lines.empty());
    std::string const& line = lines.back();
    // The quoted name with its comma is 17 characters long: 14 letters, two quotes and the comma.
    EXPECT_EQ(line.substr(0, 17), "\"UpgradeEndless\",") << line;
    std::string const value = "0, 0, \"New Table\"";
    // The sizes are unsigned, so on a shorter line the subtraction below would wrap and substr
    // would throw.
    ASSERT_GE(line.size(), value.size());
    EXPECT_EQ(line.substr(line.size() - value.size()), value) << line;

    // A restart takes back the table and every upgrade bought.
    game->RestartLevel();
    // The restart takes several steps to reach the fade-in. The loop gives up after 70, and the
    // assertion after it tells a timeout from success.
    for (int i = 0; i < 70 && world->mGameState != TGame::kStateFadeIn; ++i) {
        Step();
    }
    ASSERT_EQ(world->mGameState, TGame::kStateFadeIn);
    EXPECT_EQ(world->mTables.size(), tables);
    EXPECT_EQ(game->mUpgrades.GetCount(), 0);
    // The count alone is not enough: each upgrade's level must be back at 0 too.
    for (int i = 0; i < game->mUpgrades.NumUpgrades(); ++i) {
        EXPECT_EQ(game->mUpgrades.GetUpgrade(i)->mLevel, 0);
    }
}

TEST_F(EndlessTest, ALayoutWithAPhoneAndNoBenchNeverOffersTheStereoOrTheBench) {
    TGame* game = OpenShift();
    ASSERT_NE(game, nullptr);
    TXmlNode* layout = game->GetLevelManager()->GetLayout().GetXmlNode();
    ASSERT_NE(layout, nullptr);
    // The attributes are changed on the layout node the level manager holds, so the offers chosen
    // afterwards are expected to see them.
    layout->SetAttribute("phoneStation", 1);
    layout->SetAttribute("benchStation", 0);
    // Both upgrades must exist in the list; otherwise their absence from the offers would prove
    // nothing.
    ASSERT_GE(UpgradeIndex(game, "stereo"), 0);
    ASSERT_GE(UpgradeIndex(game, "bench"), 0);
    // The seed is set before each choice and printed on failure, so a bad draw can be repeated.
    // Twenty seeds cover a range of draws, not every one.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        gSettings->mRandom.Seed(seed);
        TUpgradePicker picker;
        picker.ChooseOffers(&game->mUpgrades, game, false);
        for (int slot = 0; slot < TUpgradePicker::kSlots; ++slot) {
            EXPECT_NE(std::string(picker.GetName(slot).c_str()), "stereo") << seed;
            EXPECT_NE(std::string(picker.GetName(slot).c_str()), "bench") << seed;
        }
    }
    // With everything else bought, only the stereo and the bench have levels left: nothing
    // is left to offer.
    for (int i = 0; i < game->mUpgrades.NumUpgrades(); ++i) {
        TUpgrade* upgrade = game->mUpgrades.GetUpgrade(i);
        if (upgrade->mName != str("stereo") && upgrade->mName != str("bench")) {
            // A level equal to the number of levels means fully bought: an upgrade with two levels
            // is set to 2.
            upgrade->mLevel = int(upgrade->mLevels.size());
        }
    }
    EXPECT_FALSE(game->mUpgrades.UpgradeAvailable(game));
    TUpgradePicker* picker = OpenUpgradeScreen(game);
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->GetChildWindow("benchheader", -1)->GetFlags() & TWindow::kWindowEnabled);
    // The table is offered apart from the listed upgrades: slot 0 still holds it although
    // UpgradeAvailable is false, and the other two slots stay empty.
    EXPECT_EQ(std::string(picker->GetName(0).c_str()), "table");
    EXPECT_EQ(std::string(picker->GetName(1).c_str()), "");
    EXPECT_EQ(std::string(picker->GetName(2).c_str()), "");
    // An empty offer's button carries no picture.
    TButton* empty = TWindow::GetCast<TButton>(picker->GetChildWindow("upgrade2", 1));
    // The button itself still exists for an empty offer, so code that looks it up by name finds a
    // window without children.
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->GetChildren().empty());
}

}  // namespace
