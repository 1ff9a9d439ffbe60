// The endless upgrade catalogue read from tuning files written here (its pictures only need to
// exist), what it offers and counts, and the picker's choice of offers and of a pressed button
// without a game window.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/string_table.h"
#include "levels/upgrade_picker.h"
#include "levels/upgrades.h"
#include "levels_fixture.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "ui/message.h"
#include "ui/text.h"

namespace {

// Ends in a slash so an icon name can be appended directly, and names the same restaurant that
// SetUp makes current.
char const kRestaurantFolder[] = "downloads/_default/restaurants/prehistoric/";

// Fixture for a signed-in player in endless mode at one restaurant. A test writes its pictures and
// catalogue first and constructs TUpgrades afterwards, because the object takes its upgrades from
// the files and the game mode it finds at that moment.
class UpgradesTest : public qztest::LevelsTest {
protected:
    // The order matters: the restaurant's info has to be on disk before ParseRestaurants reads it,
    // and the user and restaurant are in place before the mode is set.
    void SetUp() override {
        LevelsTest::SetUp();
        WriteInfo("prehistoric", Info("prehistoric", 1));
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->CreateNewUser("Ann");
        mSettings->SetCurrentRestaurantByName("prehistoric");
        mSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    }
    // Writing again replaces the earlier catalogue, so tests that go through several catalogues
    // construct a new TUpgrades after each write.
    void Catalogue(std::string const& xml) { mPlatform.WriteAsset(TUpgrades::kFile, xml); }
    // An icon's first picture, in the restaurant folder or under the plain name.
    void Picture(std::string const& icon, bool inRestaurant) {
        // With inRestaurant false the icon is used as it stands, so a caller may also pass a full
        // path. For example "icons/oven" becomes "icons/oven_a.png". The content is not a real
        // picture.
        mPlatform.WriteAsset((inRestaurant ? kRestaurantFolder : "") + icon + "_a.png", "png");
    }
    // Lists the level names in catalogue order, so that one comparison shows both which levels
    // were kept and their sequence.
    static std::vector<std::string> Levels(TUpgrade const* upgrade) {
        std::vector<std::string> names;
        for (TUpgradeLevel const& level : upgrade->mLevels) {
            names.push_back(S(level.mName));
        }
        return names;
    }
    // Plain upgrades with one level each, every icon its own and present.
    std::string Plain(std::vector<std::string> const& names) {
        // Each name gets two levels: "shoes" yields shoes_1 with icons/shoes and shoes_2 with
        // icons/shoes2. The pictures are written as a side effect, so calling this prepares the
        // assets even before the text is handed to Catalogue.
        std::string xml = "<upgrades>";
        for (std::string const& name : names) {
            Picture("icons/" + name, false);
            xml += "<u id=\"" + name + "\"><level name=\"" + name + "_1\" icon=\"icons/" + name +
                   "\"/><level name=\"" + name + "_2\" icon=\"icons/" + name + "2\"/></u>";
            Picture("icons/" + name + "2", false);
        }
        return xml + "</upgrades>";
    }
    // The result has one entry for each slot, with "" for a slot without an offer, so comparisons
    // also check which slot an offer landed in.
    static std::vector<std::string> Names(TUpgradePicker const& picker) {
        std::vector<std::string> names;
        for (int slot = 0; slot < TUpgradePicker::kSlots; ++slot) {
            names.push_back(S(picker.GetName(slot)));
        }
        return names;
    }
};

TEST_F(UpgradesTest, TheCatalogueKeepsTheLevelsWhosePicturesExist) {
    // The shoes exist only in the restaurant folder and the oven only under its plain name, which
    // exercises both places an icon is looked for. The next two pass the full folder because their
    // icons are written with "$".
    Picture("icons/shoes", true);
    Picture("icons/oven", false);
    Picture(std::string(kRestaurantFolder) + "decor", false);
    Picture(std::string(kRestaurantFolder) + "furniture/drinkstation_icon", false);
    // In names and descriptions "#" stands for the restaurant's name, and in icons "$" stands for
    // its folder. The oven mixes a missing optional level, an element that is not a level, a good
    // level and a missing level that is not optional.
    Catalogue(R"(<upgrades>
      <shoes id="shoes">
        <level name="shoes_#" description="about_#" icon="icons/shoes" price="5" unlock="2">
          <props Speed="1.5" odd="fast" level="2.75"/>
        </level>
      </shoes>
      <oven id="oven">
        <level name="oven_gone" icon="icons/none" optional="1"/>
        <note name="not a level"/>
        <level name="oven_plain" icon="icons/oven"><props foodReadyMS="1500"/></level>
        <level name="oven_end" icon="icons/none"/>
        <level name="oven_never" icon="icons/oven"/>
      </oven>
      <nothing id="nothing"/>
      <ghost id="ghost"><level name="ghost_1" icon="icons/none"/></ghost>
      <decor id="decor"><level name="decor_1" icon="$decor"/></decor>
      <drinks id="drinks"><level name="drinks_1" icon="$_icon"/></drinks>
    </upgrades>)");
    TUpgrades upgrades;
    // Of the six children only "nothing" is dropped. An assertion is needed here because the lines
    // below dereference upgrades 0 to 4.
    ASSERT_EQ(upgrades.NumUpgrades(), 5);  // the one without children is left out
    // Index 5 is one past the last upgrade and -1 is before the first; both give null instead of a
    // neighbouring entry.
    EXPECT_EQ(upgrades.GetUpgrade(5), nullptr);
    EXPECT_EQ(upgrades.GetUpgrade(-1), nullptr);

    TUpgrade* shoes = upgrades.GetUpgrade(0);
    EXPECT_EQ(S(shoes->mName), "shoes");
    ASSERT_EQ(shoes->mLevels.size(), 1u);
    TUpgradeLevel const& fast = shoes->mLevels[0];
    // "shoes_#" with the current restaurant filled in; the description is expanded the same way.
    EXPECT_EQ(S(fast.mName), "shoes_prehistoric");
    EXPECT_EQ(S(fast.mDescription), "about_prehistoric");
    EXPECT_EQ(fast.mPrice, 5);
    EXPECT_EQ(fast.mUnlock, 2);
    EXPECT_FLOAT_EQ(fast.Prop("Speed"), 1.5f);
    EXPECT_FLOAT_EQ(fast.Prop("level"), 2.75f);
    EXPECT_FLOAT_EQ(fast.Prop("odd"), 0.0f);      // not a number
    EXPECT_FLOAT_EQ(fast.Prop("missing"), 0.0f);  // not there

    // The optional level without pictures is skipped, the plain picture will do, and the
    // level with neither ends the list.
    EXPECT_EQ(Levels(upgrades.GetUpgrade(1)), std::vector<std::string>({"oven_plain"}));
    // The ghost sits at index 2 because the dropped element before it takes up no position. It
    // stays in the catalogue although its only level has no picture, so an upgrade may have an
    // empty level list.
    TUpgrade* ghost = upgrades.GetUpgrade(2);
    EXPECT_EQ(S(ghost->mName), "ghost");
    EXPECT_TRUE(ghost->mLevels.empty());
    EXPECT_EQ(S(upgrades.GetUpgrade(3)->mLevels.at(0).mIcon),
              std::string(kRestaurantFolder) + "decor");
    // The drinks' "$" is the restaurant's drink-station art.
    EXPECT_EQ(S(upgrades.GetUpgrade(4)->mLevels.at(0).mIcon),
              std::string(kRestaurantFolder) + "furniture/drinkstation_icon");
}

TEST_F(UpgradesTest, BadOrMissingFilesAndOtherModesGiveAnEmptyCatalogue) {
    // Plain also writes the shoes pictures, so the case with another root comes out empty because
    // of its root and not for want of a picture.
    std::string const good = Plain({"shoes"});
    struct TCase {
        char const* what;
        std::string file;  // empty: no file
        int mode;
    } const cases[] = {
        {"no file", "", TSettings::kEndlessMode},
        {"another root", "<dataroot><shoes id=\"shoes\"><level icon=\"icons/shoes\"/></shoes>"
                         "</dataroot>",
         TSettings::kEndlessMode},
        {"not xml", "\x01\x02 garbage <<<", TSettings::kEndlessMode},
        {"career mode", good, TSettings::kCareerMode},
    };
    // The case without a file has to come first: the later ones write the catalogue and nothing
    // deletes it between rounds.
    for (TCase const& c : cases) {
        if (!c.file.empty()) {
            Catalogue(c.file);
        }
        mSettings->SetCurrentGameMode(c.mode);
        // Whatever is reported about the bad files is captured and dropped, to keep it out of the
        // test output.
        testing::internal::CaptureStderr();
        TUpgrades upgrades;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(upgrades.NumUpgrades(), 0) << c.what;
        EXPECT_FALSE(upgrades.UpgradeAvailable(nullptr)) << c.what;
        // With nothing to draw from, no offer is drawn: the generator is left alone.
        TRandom before = mSettings->mRandom;
        TUpgradePicker picker;
        picker.ChooseOffers(&upgrades, nullptr, false);
        EXPECT_EQ(Names(picker), std::vector<std::string>({"", "", ""})) << c.what;
        // The copy was taken before the picker ran, so both generators give the same next number
        // only if ChooseOffers drew none.
        EXPECT_EQ(before.Rand32(), mSettings->mRandom.Rand32()) << c.what;
    }
}

TEST_F(UpgradesTest, TakingLevelsCountsThemUntilTheLastAndAResetStartsOver) {
    // The first cell is the key and the second its text. The key is the name of the first shoes
    // level, so the text appears as the description once that level is taken.
    TPlatform::GetInstance()->GetStringTable()->MergeSheet(
        "<Workbook><Worksheet><Table><Row><Cell><Data>shoes_1</Data></Cell>"
        "<Cell><Data>Quick sandals</Data></Cell></Row></Table></Worksheet></Workbook>");
    Catalogue(Plain({"shoes", "heatlamp"}));
    TUpgrades upgrades;
    ASSERT_EQ(upgrades.NumUpgrades(), 2);
    // No level has been taken yet, so there is no current description. A name that is not in the
    // catalogue, such as the oven below, gives the same empty result.
    EXPECT_EQ(S(upgrades.GetCurrentDescription("shoes")), "");
    EXPECT_TRUE(upgrades.UpgradeAvailable(nullptr));

    upgrades.UpgradeItem("shoes", nullptr);
    EXPECT_EQ(upgrades.GetUpgrade(0)->mLevel, 1);
    EXPECT_EQ(S(upgrades.GetCurrentDescription("shoes")), "Quick sandals");
    EXPECT_EQ(S(upgrades.GetCurrentDescription("oven")), "");
    // An upgrade of no effect of its own is taken like any other.
    for (int i = 0; i < 2; ++i) {
        // The shoes already stand at 1, so the first round brings them to 2 and the second finds
        // no level left. The heatlamp goes from 0 to 2.
        upgrades.UpgradeItem("shoes", nullptr);
        upgrades.UpgradeItem("heatlamp", nullptr);
    }
    // Past its last level an upgrade stays at its end.
    EXPECT_EQ(upgrades.GetUpgrade(0)->mLevel, 2);
    EXPECT_EQ(upgrades.GetUpgrade(1)->mLevel, 2);
    // The count follows the calls, not the levels: one call before the loop and four in it make 5,
    // although only four levels were gained.
    EXPECT_EQ(upgrades.GetCount(), 5);
    EXPECT_FALSE(upgrades.UpgradeAvailable(nullptr));
    TUpgradePicker picker;
    picker.ChooseOffers(&upgrades, nullptr, false);
    EXPECT_EQ(Names(picker), std::vector<std::string>({"", "", ""}));

    // The levels and the count go back to zero while the catalogue stays loaded, so upgrades can
    // be offered again.
    upgrades.Reset();
    EXPECT_EQ(upgrades.GetCount(), 0);
    EXPECT_EQ(upgrades.GetUpgrade(0)->mLevel, 0);
    EXPECT_EQ(upgrades.GetUpgrade(1)->mLevel, 0);
    EXPECT_TRUE(upgrades.UpgradeAvailable(nullptr));
}

TEST_F(UpgradesTest, TheOffersAreDistinctDrawnFromTheGameplayGeneratorAndRepeatWithItsSeed) {
    Catalogue(Plain({"shoes", "oven", "bench", "maitred", "drinks"}));
    TUpgrades upgrades;
    ASSERT_EQ(upgrades.NumUpgrades(), 5);
    std::set<std::vector<std::string>> seen;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        mSettings->mRandom.Seed(seed);
        TUpgradePicker first;
        first.ChooseOffers(&upgrades, nullptr, false);
        // Both pickers draw from the one generator in the settings, so it is seeded again to start
        // the second from the same state.
        mSettings->mRandom.Seed(seed);
        TUpgradePicker again;
        again.ChooseOffers(&upgrades, nullptr, false);
        std::vector<std::string> names = Names(first);
        EXPECT_EQ(names, Names(again)) << seed;
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u) << seed;
        for (int slot = 0; slot < TUpgradePicker::kSlots; ++slot) {
            // No level has been taken, so each offer shows the icon of its first level, which
            // Plain names after the upgrade.
            EXPECT_EQ(S(first.GetIcon(slot)), "icons/" + names[size_t(slot)]);
        }
        seen.insert(names);
    }
    // The names are compared in slot order, so the same three upgrades in another order count as a
    // different result.
    EXPECT_GT(seen.size(), 3u);  // the seed changes what is offered
}

TEST_F(UpgradesTest, UpgradesWhoseNextLevelsShareAnIconAreNeverOfferedTogether) {
    // The rug and the seat share one picture. If the rug is drawn, the seat drops out and only the
    // lamp can join it, so three upgrades fill two slots.
    Picture("icons/chair", false);
    Picture("icons/lamp", false);
    Catalogue(R"(<upgrades>
      <a id="rug"><level name="rug" icon="icons/chair"/></a>
      <b id="seat"><level name="seat" icon="icons/chair"/></b>
      <c id="lamp"><level name="lamp" icon="icons/lamp"/></c>
    </upgrades>)");
    TUpgrades upgrades;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        mSettings->mRandom.Seed(seed);
        TUpgradePicker picker;
        picker.ChooseOffers(&upgrades, nullptr, false);
        std::vector<std::string> names = Names(picker);
        // Two offers, the lamp and one of the two chairs; the third slot stays empty.
        EXPECT_EQ(names[2], "") << seed;
        EXPECT_TRUE(names[0] == "lamp" || names[1] == "lamp") << seed;
        EXPECT_EQ(S(picker.GetTitle(2)), "") << seed;
    }
}

TEST_F(UpgradesTest, TheTutorialOffersTheThirdAndFourthUpgradesWhenTheyHaveALevelLeft) {
    struct TCase {
        std::vector<std::string> catalogue;
        // Plain gives each upgrade two levels, so taking 2 uses up the bench. The last case then
        // expects an empty first slot, with the maitred staying in the second and not moving up.
        int taken;  // levels of the third upgrade taken first
        std::vector<std::string> offers;
    } const cases[] = {
        {{"shoes", "oven", "bench", "maitred", "drinks"}, 0, {"bench", "maitred", ""}},
        // A catalogue of two has neither: nothing is read past its end.
        {{"shoes", "oven"}, 0, {"", "", ""}},
        {{"shoes", "oven", "bench"}, 0, {"bench", "", ""}},
        {{"shoes", "oven", "bench", "maitred"}, 2, {"", "maitred", ""}},
    };
    for (auto const& c : cases) {
        Catalogue(Plain(c.catalogue));
        TUpgrades upgrades;
        for (int i = 0; i < c.taken; ++i) {
            upgrades.UpgradeItem("bench", nullptr);
        }
        TUpgradePicker picker;
        picker.ChooseOffers(&upgrades, nullptr, true);
        EXPECT_EQ(Names(picker), c.offers) << c.catalogue.size();
    }
    // Outside endless play the tutorial flag draws at random as usual.
    Catalogue(Plain({"shoes", "oven", "bench", "maitred", "drinks"}));
    // Constructed while the mode is still endless, since in career mode the catalogue would be
    // empty. The mode changes only before the offers are chosen.
    TUpgrades upgrades;
    mSettings->SetCurrentGameMode(TSettings::kCareerMode);
    TUpgradePicker picker;
    picker.ChooseOffers(&upgrades, nullptr, true);
    // The tutorial choice fills two slots at most, so a name in the third shows that the random
    // draw was used.
    EXPECT_NE(S(picker.GetName(2)), "");
}

TEST_F(UpgradesTest, APressedOfferIsSelectedOnlyWhenItsNumberNamesASlot) {
    TUpgradePicker picker;
    TText* shown = new TText(false);
    shown->SetName("continue");
    // The text starts disabled, so the checks below can tell whether a selection enabled it. The
    // test does not delete it after AdoptChild.
    shown->SetFlags(shown->GetFlags() & ~unsigned(TWindow::kWindowEnabled));
    picker.AdoptChild(shown, false);
    // Hands the message straight to the picker and returns whether the picker took it as its own.
    auto press = [&picker](int type, char const* name) {
        TMessage message(type, name, &picker);
        return picker.OnMessage(&message);
    };
    // A press with another name is left unhandled, and so is an offer's name that arrives with a
    // different message type.
    EXPECT_FALSE(press(TMessage::kButtonPress, "continue"));
    EXPECT_FALSE(press(TMessage::kCommandOnly, "upgrade1"));
    EXPECT_EQ(picker.GetSelected(), -1);
    testing::internal::CaptureStderr();
    // Both names begin like an offer's, so the presses count as handled, but 7 and -1 lie outside
    // slots 0 to 2 and the selection stays at -1.
    EXPECT_TRUE(press(TMessage::kButtonPress, "upgrade7"));
    EXPECT_TRUE(press(TMessage::kButtonPress, "upgrade-1"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(picker.GetSelected(), -1);
    EXPECT_FALSE(shown->GetFlags() & TWindow::kWindowEnabled);
    // Nothing selected: nothing is bought.
    picker.ActivateUpgrade();
    // Slot 2 is the highest valid number. Selecting it also enables the "continue" text.
    EXPECT_TRUE(press(TMessage::kButtonPress, "upgrade2"));
    EXPECT_EQ(picker.GetSelected(), 2);
    EXPECT_TRUE(shown->GetFlags() & TWindow::kWindowEnabled);
}

}  // namespace
