// The level statistics' pieces that need no game window: the angry-party keyword table, the
// medal text from the profile's progress, the one-off level's key name and the names a metric
// line quotes.
#include <gtest/gtest.h>

#include <string>

#include "levels/restaurant_info.h"
#include "play/game.h"
#include "profile/profile_fixture.h"

namespace {

using qztest::ProfileTest;

TEST(LevelStats, AngryPartiesCountByTheFirstKeywordThatMatches) {
    struct TCase {
        char const* type;
        int counter;
    } const cases[] = {
        {"young_couple", 0},       {"teen_female_mom", 1}, {"teen_male", 2},
        {"business_man", 3},       {"mom_and_kid", 4},     {"dad_cellphone", 4},
        {"cellphone_addict", 4},   {"fitness", 5},         {"bookworm_old", 6},
        {"tourist", 7},            {"lovebirds", 8},       {"elder", -1},
        {"", -1},                  {"Young", -1},
    };
    for (TCase const& c : cases) {
        EXPECT_EQ(TGame::PartyTypeCounter(c.type), c.counter) << c.type;
    }
}

TEST(LevelStats, TheOneOffLevelKeyNameAndMetricNames) {
    struct TCase {
        char const* file;
        char const* key;
    } const cases[] = {
        {"levels/mp/duel.xml", "mp/duel"},  // the first "/" at or after position 4
        {"mp/levels/duel.xml", "duel"},
        {"duel.xml", "duel"},               // no "/": the whole name, less its extension
        {"ab/", "ab/"},                      // too short to lose four characters
        {"", ""},
    };
    for (TCase const& c : cases) {
        EXPECT_EQ(std::string(TGame::OneOffLevelKeyName(c.file).c_str()), c.key) << c.file;
    }
    EXPECT_EQ(std::string(TGame::MetricName("Ann \"the\"\nBest\t\x7f!").c_str()), "Ann theBest!");
    EXPECT_EQ(std::string(TGame::MetricName("Zoë").c_str()), "Zoë");
}

class MedalsTest : public ProfileTest {};

TEST_F(MedalsTest, BeatenRestaurantsInCatalogueOrderThenTheCareerMedal) {
    TSettings* s = Create();
    s->CreateNewUser("Ann");
    for (char const* name : {"prehistoric", "medieval", "future"}) {
        AddRestaurant(name, "zarnoby-pellmoor_career");
    }
    EXPECT_EQ(std::string(TGame::CreateMedalsStr().c_str()), "");
    for (char const* restaurant : {"future", "prehistoric"}) {
        for (int n = 0; n < s->GetNumLevelsInRestaurant(restaurant); ++n) {
            s->RecordLevelScore(restaurant, n, 100, false);
        }
    }
    s->RecordLevelScore("medieval", 0, 100, true);
    s->BeatGame();
    EXPECT_EQ(std::string(TGame::CreateMedalsStr().c_str()),
              "<medal name=\"zarnoby-pellmoor_restaurant_prehistoric\" per=\"game\"/>"
              "<medal name=\"zarnoby-pellmoor_restaurant_future\" per=\"game\"/>"
              "<medal name=\"zarnoby-pellmoor_career_complete\" per=\"game\"/>");
}

}  // namespace
