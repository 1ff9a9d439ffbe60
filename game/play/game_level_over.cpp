// The game window's end of a level: the level-over screen with its result, the career choices
// applied at the intro, the level's statistics, the score logged with the hiscore service and
// its medals, and the usage-metric line of a finished or quit level.
#include <string>

#include "base/debug.h"
#include "files/file.h"
#include "files/string_table.h"
#include "levels/level_manager.h"
#include "levels/restaurant.h"
#include "levels/restaurant_info.h"
#include "online/hiscores.h"
#include "platform/platform.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/level_over.h"
#include "play/score_manager.h"
#include "play/window_slide.h"
#include "profile/settings.h"
#include "stations/eating_station.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"

namespace {

char const* const kGameId = "zarnoby-pellmoor";

// Keywords of the angry-party counters, tested in this order; the first match counts.
struct TPartyKeyword {
    char const* keyword;
    // Index into mPartyTypeCounts, where several keywords may share one counter.
    int counter;
};
TPartyKeyword const kPartyKeywords[] = {
    {"young", 0},   {"teen_female", 1}, {"teen_male", 2}, {"business", 3}, {"mom", 4},
    {"dad", 4},     {"kid", 4},         {"cellphone", 4}, {"fitness", 5},  {"bookworm", 6},
    {"tourist", 7}, {"lovebird", 8},
};

// The one-off level name keeps its folder up to the first "/" at or after this position.
constexpr size_t kLevelFolderSearchStart = 4;
constexpr size_t kLevelExtensionLength = 4;

// Gives an empty text when there is no platform or string table, so callers can use the result
// unchecked.
str Lookup(char const* key, str a1 = str(""), str a2 = str(""), str a3 = str(""),
           str a4 = str(""), str a5 = str("")) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, a1, a2, a3, a4, a5) : str("");
}

// Null without a window manager, and also when the top window is not a TModalWindow.
TModalWindow* TopModal() {
    TWindowManager* manager = TWindowManager::GetInstance();
    return manager ? TWindow::GetCast<TModalWindow>(manager->GetTopModalWindow()) : nullptr;
}

unsigned Now() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->Timer() : 0;
}

// Folder and file joined by exactly one "/".
str JoinPath(str folder, char const* file) {
    // Slashes at the end of the folder are dropped first, so "diner//" and "levels/a.xml" give
    // "diner/levels/a.xml". An empty folder gives a path that starts with "/".
    std::string text = folder.c_str();
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    return str((text + "/" + file).c_str());
}

// Reads gSettings unchecked; the methods below test it before they call this.
bool EndlessMode() {
    return gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode;
}

}  // namespace

// Finds the keyword anywhere in the name, with case mattering: "teen_female_2" gives 1 and
// "Business" gives -1. A name with two keywords goes to the one earlier in the table.
int TGame::PartyTypeCounter(str typeName) {
    std::string name = typeName.c_str();
    for (TPartyKeyword const& entry : kPartyKeywords) {
        if (name.find(entry.keyword) != std::string::npos) {
            return entry.counter;
        }
    }
    return -1;
}

// For "lvl/diner/rush.xml" the search starts at position 4, past the first slash, and finds the
// one at 9. That leaves "rush.xml", and cutting four characters gives "rush". The last four
// characters go whatever they are; a shorter name is kept whole.
str TGame::OneOffLevelKeyName(str file) {
    std::string name = file.c_str();
    size_t slash = name.size() > kLevelFolderSearchStart
                       ? name.find('/', kLevelFolderSearchStart)
                       : std::string::npos;
    if (slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    if (name.size() >= kLevelExtensionLength) {
        name = name.substr(0, name.size() - kLevelExtensionLength);
    }
    return str(name.c_str());
}

// Names are put between double quotes in the metric lines, so quotes and control characters are
// removed. Bytes from 0x80 up are kept, which preserves UTF-8 letters; the unsigned type matters
// here, because as negative values they would fail the 0x20 test.
str TGame::MetricName(str name) {
    std::string out;
    for (char const* p = name.c_str(); *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c != '"' && c >= 0x20 && c != 0x7F) {
            out += char(c);
        }
    }
    return str(out.c_str());
}

void TGame::RecordPartyType(str typeName) {
    int counter = PartyTypeCounter(typeName);
    // A type without a keyword gives -1 and is not counted.
    if (mGameData && counter >= 0 && counter < TGameData::kNumPartyKinds) {
        ++mGameData->mState.mPartyTypeCounts[counter];
    }
}

namespace {

// The score a level's targets are measured with, by its computer-opponent type; false for a
// type without one.
bool TargetScore(TGameData* world, int* score) {
    TScoreManager* scores = world ? world->mScoreManager : nullptr;
    TLevelManager* levels = world ? world->mLevelManager : nullptr;
    if (!scores || !levels) {
        return false;
    }
    TScoreManager::TScoreManagerState const& s = scores->mState;
    // Scores run on from the value at the level's start, so only the difference belongs to this
    // level.
    int gain0 = s.mScore[0] - s.mLevelStartScore[0];
    int gain1 = s.mScore[1] - s.mLevelStartScore[1];
    // With gains of 300 and 200, type 0 measures 300, type 1 the sum of 500 and type 2 the lead of
    // 100.
    switch (levels->GetAIType()) {
        case 0: *score = gain0; return true;
        case 1: *score = gain0 + gain1; return true;
        case 2: *score = gain0 - gain1; return true;
        default: return false;
    }
}

}  // namespace

bool TGame::ReachedLevelGoal() {
    int score = 0;
    // Meeting the goal exactly is enough. The level manager can be used on the right because
    // TargetScore has already returned false if it is missing.
    return TargetScore(mGameData, &score) && score >= mGameData->mLevelManager->GetCurrentGoal();
}

bool TGame::ReachedLevelExpert() {
    int score = 0;
    return TargetScore(mGameData, &score) &&
           score >= mGameData->mLevelManager->GetCurrentExpert();
}

// Builds the list afresh from the profile each time, so it holds all medals earned so far and not
// just new ones.
str TGame::CreateMedalsStr() {
    str medals("");
    if (!gSettings) {
        return medals;
    }
    auto add = [&medals](str name) {
        medals += "<medal name=\"" + name + "\" per=\"game\"/>";
    };
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* restaurant = nullptr;
    while (catalogue->GetNextRestaurant(&it, &restaurant)) {
        str name = restaurant->mName;
        // A restaurant earns its medal when the number of its levels beaten equals the number it
        // has.
        if (gSettings->GetNumBeatLevels(name) == gSettings->GetNumLevelsInRestaurant(name)) {
            add(str(kGameId) + "_restaurant_" + name);
        }
    }
    if (gSettings->HasBeatGame()) {
        add(str(kGameId) + "_career_complete");
    }
    if (gSettings->HasBeatGameOnExpert()) {
        add(str(kGameId) + "_career_complete_exp");
    }
    return medals;
}

// The result does not say whether a score was logged. It is true only for an endless game that at
// least equals the user's best outside local score mode; a career score is logged and still
// returns false.
bool TGame::LogScore() {
    if (!gSettings || !mGameData || !mGameData->mScoreManager) {
        return false;
    }
    bool endless = EndlessMode();
    // Endless play logs the running score, a career its total.
    int score = endless ? mGameData->mScoreManager->mState.mScore[0]
                        : gSettings->GetCareerScore("", -1);
    if (score < 1 || gSettings->GetLevelMode() != TSettings::kRegularLevels) {
        return false;
    }
    TQzHiscores* hiscores = gSettings->mHiscores;
    if (!hiscores) {
        return false;
    }
    int best = 0;
    // Read before the new score is logged, so that the comparison at the end is with the earlier
    // best. Without one, 0 is used.
    if (!hiscores->GetUserBestScore(TQzHiscores::kEligibleScore, &best, nullptr, nullptr, 0)) {
        best = 0;
    }
    str gameData = str::getFormatted("lev:%d;", gSettings->GetTotalBeatLevelsForMode());
    str medals = CreateMedalsStr();
    // An empty medal list is passed as null.
    hiscores->LogScore(score, !endless, gameData.c_str(),
                       medals.length() ? medals.c_str() : nullptr);
    return endless && score >= best && gSettings->mHighScoreMode != TSettings::kLocalScores;
}

void TGame::SetupLevelOverStats(TWindow* screen, bool won, bool gameOver, bool newHighScore,
                                int money, bool unlockedNewExpert) {
    TLevelOver* card =
        screen ? TWindow::GetCast<TLevelOver>(screen->GetChildWindow("leveloverwin", -1))
               : nullptr;
    if (!card || !mGameData || !gSettings) {
        return;
    }
    if (newHighScore) {
        card->NewHighScore();
    }
    // Missing managers show as zeros and an empty level name on the card.
    TScoreManager* scores = mGameData->mScoreManager;
    TLevelManager* levels = mGameData->mLevelManager;
    int served = scores ? scores->mState.mTablesServed[0] : 0;
    int lost = scores ? scores->mState.mPenaltyCount[0] : 0;
    int levelScore = scores ? scores->mState.mScore[0] - scores->mState.mLevelStartScore[0] : 0;
    bool endless = EndlessMode();
    str levelScoreText = str::getFormatted("%d", levelScore);
    // Endless play has no career total, so the level's score appears in both places.
    str total = endless ? levelScoreText
                        : str::getFormatted("%d", gSettings->GetCareerScore("", -1));
    card->SetStats(str::getFormatted("%d", served), str::getFormatted("%d", lost),
                   levels ? levels->GetCurrentLevelStr() : str(""), levelScoreText, total,
                   Lookup("currencyval", str::getFormatted("%d", money)));
    if (endless) {
        str description("");
        if (gSettings->MultiPlayerGame(true)) {
            description = GetMPDoneText();
        } else if (gameOver) {
            // The word is looked up apart from the number: 1 takes "minute", while 0 and 2 take
            // "minutes".
            int minutes = GetGameMinutes();
            int seconds = GetGameSeconds();
            description = Lookup("endless_levelover", str::getFormatted("%d", served),
                                 str::getFormatted("%d", minutes),
                                 Lookup(minutes == 1 ? "minute" : "minutes"),
                                 str::getFormatted("%d", seconds),
                                 Lookup(seconds == 1 ? "second" : "seconds"));
        }
        card->SetWin(won, gameOver);
        card->SetExpertMode(false);
        card->SetDescription(description);
    } else {
        str description = levels ? levels->GetLevelOverText(won) : str("");
        card->SetWin(won, gameOver);
        card->SetExpertMode(ReachedLevelExpert());
        card->SetDescription(description);
    }
    card->mUnlockedNewExpert = unlockedNewExpert;
}

// Writes at most one line, choosing its form in order: two-player, endless, then the regular
// career levels. EnterLevelOver passes 0 for a level won and 1 for one lost.
void TGame::RecordEndOfGameMetric(int endKind) {
    if (!gSettings || !mGameData) {
        return;
    }
    TGameData::TGameDataState const& state = mGameData->mState;
    TScoreManager* scores = mGameData->mScoreManager;
    int score = scores ? scores->mState.mScore[0] - scores->mState.mLevelStartScore[0] : 0;
    float play = state.mPlayTime;
    float paused = state.mPausedTime;
    // Seconds since the level started that were neither played nor paused: 90000 on the timer with
    // 70 played and 15 paused leaves 5.
    float other = float(Now() - state.mLevelStartStamp) / 1000.0f - play - paused;
    str restaurant = MetricName(gSettings->GetCurrentRestaurantName());

    if (gSettings->MultiPlayerGame(true)) {
        // The level's title is found under a key made from its file name, such as "mplevel_rush"
        // for a file "rush.xml" in its folder.
        str key = "mplevel_" + OneOffLevelKeyName(gSettings->mOneOffLevelName);
        str title = MetricName(Lookup(key.c_str()));
        str value = "\"" + restaurant + "\", \"" + title + "\"";
        // The online line leaves out the player's name; the practice line adds it.
        if (gSettings->MultiPlayerGame(false)) {
            value += str::getFormatted(", %d", endKind);
            gSettings->RecordEventMetric("LevelCompleteMultiplayer", value);
        } else {
            value += ", \"" + MetricName(GetUserName(true)) + "\"";
            value += str::getFormatted(", %d", endKind);
            gSettings->RecordEventMetric("LevelCompleteMPPractice", value);
        }
        return;
    }

    int const* counts = state.mPartyTypeCounts;
    if (EndlessMode()) {
        TLevelManager* levels = mGameData->mLevelManager;
        // One less than the level shown: "4" gives 3. Without a level manager it is -1.
        int goals = (levels ? levels->GetCurrentLevelStr().to_int() : 0) - 1;
        str value = str::getFormatted("%d, %d, %f, %f, %f, %d, %d, %d, %d, %d, %d, %d",
                                      gSettings->GetCurrentLevel(), goals, play, paused, other,
                                      endKind, score, counts[0], counts[1], counts[2],
                                      counts[3], counts[4]);
        char const* event = "LevelCompleteEndless";
        // The player's own diner and a shared one send the same values under event names of their
        // own.
        if (gSettings->GetCurrentRestaurantName() == str(TSettings::kMyDinerName)) {
            event = gSettings->IsUGCDiner() ? "LevelCompleteSharedDinerEndless"
                                            : "LevelCompleteMyDinerEndless";
        }
        gSettings->RecordEventMetric(event, value);
        return;
    }

    // One-off levels outside the regular ones leave no story line.
    if (gSettings->GetLevelMode() != TSettings::kRegularLevels) {
        return;
    }
    str value = str::getFormatted("%s, %d, %f, %f, %f, %d, %d, %d, %d, %d, %d", restaurant.c_str(),
                                  gSettings->GetCurrentLevel(), play, paused, other, endKind,
                                  score, ReachedLevelExpert() ? 1 : 0, counts[0], counts[1],
                                  counts[2]);
    gSettings->RecordEventMetric("LevelCompleteStory", value);
}

// Applies the upgrades chosen in the career to the stations and staff, and does nothing outside
// the regular career levels. Decor and chair levels also need a restaurant.
void TGame::EnableCareerChoices() {
    if (!mGameData || !gSettings || gSettings->GetCurrentGameModeInt() != TSettings::kCareerMode ||
        gSettings->GetLevelMode() != TSettings::kRegularLevels) {
        return;
    }
    TGameData* world = mGameData;
    world->mCareerChoices.EnableFunctionalUpgrades(world->mYoz[0], world->mDrinkStation,
                                                   world->mPodium, world->mOven, world->mChef,
                                                   world->mBench, world->mEntertainer);
    if (world->mRestaurant) {
        world->mCareerChoices.EnableDecorUpgrades(*world->mRestaurant, false);
        for (TEatingStation* station : world->mEatingStations) {
            station->SetUpgradeLevel(world->mRestaurant->GetChairUpgrade());
        }
    }
}

// Opens the screen first, then settles the result and stores it, because the card is filled from
// the stored totals. Pausing, dimming and the change of state come last.
void TGame::EnterLevelOver() {
    if (!mGameData || !gSettings) {
        return;
    }
    TGameData* world = mGameData;
    TModalWindow* modal = OpenModalScript(kLevelOverScript);
    str restaurant = gSettings->GetCurrentRestaurantName();
    // Read before the score is recorded, so the check further down can tell whether this very
    // level completed the restaurant on expert.
    bool expertBefore = gSettings->BeatRestaurantOnExpert(restaurant);

    bool won = false;
    bool gameOver = false;
    bool newHighScore = false;
    if (EndlessMode()) {
        // An endless game always counts as won, and no metric line is written for it here.
        newHighScore = LogScore();
        won = true;
    } else if (ReachedLevelGoal()) {
        bool expert = ReachedLevelExpert();
        TScoreManager* scores = world->mScoreManager;
        int levelScore =
            scores ? scores->mState.mScore[0] - scores->mState.mLevelStartScore[0] : 0;
        // The level's score is stored before the hiscore service reads the career total.
        if (gSettings->RecordLevelScore(restaurant, gSettings->GetCurrentLevel(), levelScore,
                                        expert)) {
            // Called for the logging alone: outside endless mode LogScore returns false, so
            // newHighScore stays false.
            newHighScore = LogScore();
        }
        RecordEndOfGameMetric(0);
        won = true;
    } else {
        // Losing costs a star where stars are used, and having none left ends the game: from 2 it
        // goes on with 1, from 1 it is over.
        if (UseStars() && world->mState.mStars > 0) {
            --world->mState.mStars;
        }
        gameOver = world->mState.mStars < 1;
        RecordEndOfGameMetric(1);
    }

    bool unlockedNewExpert = false;
    if (!expertBefore && gSettings->BeatRestaurantOnExpert(restaurant)) {
        // Announced only if the restaurant really has an expert level file.
        unlockedNewExpert = TFile::Exists(
            JoinPath(gSettings->GetCurrentRestaurantFolder(), "levels/expertlevel.xml"));
    }
    TLevelManager* levels = world->mLevelManager;
    if (levels && levels->GetFlashLight() && world->mRestaurant) {
        // Ends the flashlight mode that the level had asked for.
        world->mRestaurant->EnableFlashlightMode(false);
    }
    SetupLevelOverStats(modal, won, gameOver, newHighScore, 0, unlockedNewExpert);
    TModalWindow* top = TopModal();
    TWindow* panel = top ? top->GetChildWindow("overbackground", -1) : nullptr;
    if (panel) {
        // Handed over to the window and not deleted here. Without the panel only a debug message
        // is written, and the level still ends normally.
        top->AdoptTask(new TWindowSlide(panel, 1, ""));
    } else {
        WriteDbg("The level-over screen has no panel \"overbackground\" to slide in");
    }
    PauseGame(true);
    SetFade(kHalfDim);
    SetGameState(kStateLevelOverOpen);
    // Taken from the platform timer, not from the game clock that the input events use.
    world->mState.mGameOverStamp = Now();
}
