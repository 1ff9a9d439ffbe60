// Career progress and the hiscore table: best scores, expert flags and career choices as
// fixed-size binary records of the current player, unlockables, the last level.
#include <climits>
#include <cstdint>
#include <cstring>

#include "base/debug.h"
#include "files/prefs.h"
#include "frontend/text_drop_button.h"
#include "levels/restaurant_info.h"
#include "profile/settings.h"
#include "profile/settings_keys.h"
#include "online/hiscores.h"

// Turns stored level scores into what the player has won and may play. Counts of beaten and
// unlocked levels and all totals are not stored: they are worked out from the score records on
// each call. RecordLevelScore is the main write path: it raises one score, may set an expert flag,
// then walks the career restaurants and may store the beaten-game flag. Questions about several
// restaurants step through the catalogue and filter by score table or name. Each read and write is
// made for whichever user GetCurrentUser names at that moment.
char const* const kLastLevelStr = "lastlevel";
char const* const kLevelScoreStr = "levelscores_";
char const* const kLevelExpertStr = "levelexperts_";
char const* const kLevelUpgradesStr = "decorupgrades_";

// The order matters to SetHighScoreMode: entry 0 is its fallback when the current restaurant is
// not in the catalogue, and entries 1 to 3 are picked by level in endless mode.
char const* const GAMEMODE_SCORE_NAMES[4] = {
    "zarnoby-pellmoor_career",
    "zarnoby-pellmoor_easy",
    "zarnoby-pellmoor_medium",
    "zarnoby-pellmoor_hard",
};

namespace {

char const* const kBeatGame = "beatgame";
char const* const kUnlockable = "unlockable_";

// Ten little-endian int32 values.
constexpr unsigned kScoreRecordSize = TSettings::kNumLevels * 4;
// One byte per level, where any nonzero value means expert, so this record is a quarter the size
// of a score record.
constexpr unsigned kExpertRecordSize = TSettings::kNumLevels;

// Must pass before a level or slot is used as an array index. The callers answer a failure with 0
// or false, or leave the store unchanged.
bool ValidLevel(int n, char const* what) {
    if (n >= 0 && n < TSettings::kNumLevels) {
        return true;
    }
    WriteDbg("%s: level or slot %d is outside 0 .. 9", what, n);
    return false;
}

// A restaurant belongs to the career by its score table alone; its name and lock state play no
// part.
bool IsCareer(TRestaurantSetup const* entry) {
    return entry->mScoreTable == TRestaurantInfo::kDefaultCareerScoreTable;
}

}  // namespace

// The buffer is cleared before the store is asked, so bytes the store does not fill read as zero:
// no score, no expert flag, or choice 0. Callers therefore need no separate test for a new player.
void TSettings::ReadRecord(str key, void* buffer, unsigned size) {
    // A stored value longer than the record is not copied, so the zeros stay.
    memset(buffer, 0, size);
    mPrefs->GetBinary(key, buffer, size, GetCurrentUser());
}

// Also used for career choices, which share the layout of ten 32-bit values. The caller's array
// must hold kNumLevels ints, since all of them are written.
void TSettings::ReadScores(str key, int* values) {
    unsigned char bytes[kScoreRecordSize];
    ReadRecord(key, bytes, sizeof(bytes));
    for (int i = 0; i < kNumLevels; ++i) {
        unsigned char const* p = bytes + 4 * i;
        // Building the number from single bytes keeps the stored format independent of the
        // machine's byte order: 2C 01 00 00 gives 44 + 256 = 300. The top byte is widened to
        // unsigned first, because shifting a value of 0x80 or more by 24 as an int would run into
        // the sign bit.
        uint32_t word = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        values[i] = static_cast<int32_t>(word);
    }
}

// The exact reverse of ReadScores, so the two must change together. It replaces the whole record,
// which is why callers read all ten values, change one and pass them all back.
void TSettings::WriteScores(str key, int const* values, bool save) {
    unsigned char bytes[kScoreRecordSize];
    for (int i = 0; i < kNumLevels; ++i) {
        // Going through unsigned gives negative values a defined bit pattern: -1 is stored as FF
        // FF FF FF and read back as -1.
        uint32_t word = static_cast<uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b) {
            bytes[4 * i + b] = static_cast<unsigned char>((word >> (8 * b)) & 0xFF);
        }
    }
    mPrefs->SetBinary(key, bytes, sizeof(bytes), GetCurrentUser(), save);
}

int TSettings::GetNumLevelsInRestaurant(str) { return kNumLevels; }

// An unplayed level and an invalid index both give 0, so the result alone does not tell them
// apart.
int TSettings::GetLevelScore(str r, int n) {
    if (!ValidLevel(n, "GetLevelScore")) {
        return 0;
    }
    int scores[kNumLevels];
    ReadScores(kLevelScoreStr + r, scores);
    return scores[n];
}

// A level counts as beaten from a score of 1 upward; zero and negative scores do not count. This
// is a count, not the highest level reached: wins on levels 0, 1 and 5 give 3.
int TSettings::GetNumBeatLevels(str r) {
    int scores[kNumLevels];
    ReadScores(kLevelScoreStr + r, scores);
    int beaten = 0;
    for (int score : scores) {
        if (score >= 1) {
            ++beaten;
        }
    }
    return beaten;
}

bool TSettings::BeatRestaurant(str r) { return GetNumBeatLevels(r) == kNumLevels; }

bool TSettings::GotExpert(str r, int n) {
    if (!ValidLevel(n, "GotExpert")) {
        return false;
    }
    unsigned char experts[kExpertRecordSize];
    ReadRecord(kLevelExpertStr + r, experts, sizeof(experts));
    return experts[n] != 0;
}

// The cheat needs both the general switch and its own flag, and answers before any record is read.
// Otherwise the first level without the flag ends the search.
bool TSettings::BeatRestaurantOnExpert(str r) {
    if (CheatsEnabled() && mCheatExpert) {
        return true;
    }
    for (int n = 0; n < kNumLevels; ++n) {
        if (!GotExpert(r, n)) {
            return false;
        }
    }
    return true;
}

// Looks at the whole catalogue, not just career restaurants. Even with the cheat on, an empty
// catalogue gives false, because there is no entry to test.
bool TSettings::BeatAnyRestaurantOnExpert() {
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* entry = nullptr;
    while (catalogue->GetNextRestaurant(&it, &entry)) {
        if (BeatRestaurantOnExpert(entry->mName)) {
            return true;
        }
    }
    return false;
}

// Restaurants on other score tables are skipped, so they can neither block nor earn the result.
bool TSettings::HasBeatGameOnExpert() {
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* entry = nullptr;
    bool anyCareer = false;
    while (catalogue->GetNextRestaurant(&it, &entry)) {
        if (!IsCareer(entry)) {
            continue;
        }
        anyCareer = true;
        if (!BeatRestaurantOnExpert(entry->mName)) {
            return false;
        }
    }
    // No career to have beaten: only the cheat counts.
    return anyCareer || (CheatsEnabled() && mCheatExpert);
}

// The order of the tests decides the result. The story mode unlock opens one level of a restaurant
// without wins, even a locked one; together with cheats it opens all ten. Cheats without that
// unlock change nothing here and fall through to the ordinary rules below.
int TSettings::GetNumUnlockedLevels(str r) {
    int beaten = GetNumBeatLevels(r);
    bool story = EnteredUnlockable(kStoryModeUnlockStr);
    bool cheats = CheatsEnabled();
    TRestaurantSetup* entry = TRestaurantInfo::GetInstance()->GetRestaurant(r);
    if (beaten == 0 && !cheats && story) {
        return 1;
    }
    if (cheats && story) {
        return kNumLevels;
    }
    // A name the catalogue does not know gets no extra level beyond those already won, and its
    // lock cannot be looked up.
    if (!entry) {
        return beaten;
    }
    if (beaten > 0) {
        // One level past the number beaten is open, up to the last: 3 beaten gives 4, while 9 and
        // 10 beaten both give 10.
        return beaten + 1 < kNumLevels ? beaten + 1 : kNumLevels;
    }
    if (!entry->mLocked) {
        return 1;
    }
    // A locked restaurant opens its first level only once all ten levels of the restaurant named
    // as its lock are beaten.
    return GetNumBeatLevels(entry->mLockRestaurant) == kNumLevels ? 1 : 0;
}

// Levels count from 0, so with 4 unlocked the levels 0 to 3 pass and level 4 does not.
bool TSettings::LevelUnlocked(str r, int n) { return n < GetNumUnlockedLevels(r); }

// Returns true only when the new score is higher than the stored one. A tie or a lower score
// returns early and leaves every record as it was.
bool TSettings::RecordLevelScore(str r, int n, int score, bool expert) {
    if (!ValidLevel(n, "RecordLevelScore")) {
        return false;
    }
    int scores[kNumLevels];
    ReadScores(kLevelScoreStr + r, scores);
    if (scores[n] >= score) {
        return false;
    }
    scores[n] = score;
    // Saved at once: a won level must survive the player quitting straight away.
    WriteScores(kLevelScoreStr + r, scores, true);
    if (expert) {
        unsigned char experts[kExpertRecordSize];
        // The whole flag record is read first so that the flags of the other nine levels survive
        // the write.
        ReadRecord(kLevelExpertStr + r, experts, sizeof(experts));
        experts[n] = 1;
        mPrefs->SetBinary(kLevelExpertStr + r, experts, sizeof(experts), GetCurrentUser(), true);
    }
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* entry = nullptr;
    bool stopped = false;
    // With no career restaurant at all (an empty or damaged catalogue) no score beats the game.
    bool anyCareer = false;
    while (catalogue->GetNextRestaurant(&it, &entry)) {
        if (!IsCareer(entry)) {
            continue;
        }
        anyCareer = true;
        if (GetNumUnlockedLevels(entry->mName) <= kNumLevels - 1) {
            stopped = true;
            break;
        }
    }
    // This can be reached again on later improved scores; the flag is then simply set to the same
    // 1.
    if (anyCareer && !stopped) {
        BeatGame();
    }
    return true;
}

void TSettings::BeatGame() { mPrefs->SetInt(kBeatGame, 1, GetCurrentUser(), true); }

// Reads the stored flag instead of walking the catalogue, so the answer does not shift when
// restaurants are added or cheats are switched.
bool TSettings::HasBeatGame() { return mPrefs->GetInt(kBeatGame, 0, GetCurrentUser()) == 1; }

// Adds up beaten levels across all score tables, leaving out only the entry named kMyDinerName.
int TSettings::GetTotalBeatLevels() {
    int total = 0;
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* entry = nullptr;
    while (catalogue->GetNextRestaurant(&it, &entry)) {
        if (entry->mName != kMyDinerName) {
            total += GetNumBeatLevels(entry->mName);
        }
    }
    return total;
}

// Counts only restaurants that share the current restaurant's score table. If the current
// restaurant is not in the catalogue there is no table to match, and the total is 0.
int TSettings::GetTotalBeatLevelsForMode() {
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    TRestaurantSetup* current = catalogue->GetRestaurant(mCurrentRestaurant);
    if (!current) {
        return 0;
    }
    str table = current->mScoreTable;
    int total = 0;
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* entry = nullptr;
    while (catalogue->GetNextRestaurant(&it, &entry)) {
        if (entry->mScoreTable == table) {
            total += GetNumBeatLevels(entry->mName);
        }
    }
    return total;
}

// Adds the scores of all restaurants on the current restaurant's table, except level n of r. If r
// holds 100 on level 0 and 200 on level 1, asking with n = 1 counts just the 100. An n outside 0
// to 9 matches no level, so nothing is left out.
int TSettings::GetCareerScore(str r, int n) {
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    TRestaurantSetup* current = catalogue->GetRestaurant(mCurrentRestaurant);
    if (!current) {
        return 0;
    }
    str table = current->mScoreTable;
    // The stored scores are whatever the store holds: their sum may pass int.
    long long total = 0;
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* entry = nullptr;
    while (catalogue->GetNextRestaurant(&it, &entry)) {
        if (entry->mScoreTable != table) {
            continue;
        }
        int scores[kNumLevels];
        ReadScores(kLevelScoreStr + entry->mName, scores);
        for (int level = 0; level < kNumLevels; ++level) {
            if (!(entry->mName == r && level == n)) {
                total += scores[level];
            }
        }
    }
    // The sum is held in a wider type so it can be compared before narrowing: two scores of
    // 2,000,000,000 add up to 4,000,000,000 and are returned as INT_MAX.
    if (total > INT_MAX || total < INT_MIN) {
        int const kept = total > INT_MAX ? INT_MAX : INT_MIN;
        WriteDbg("Career score: the scores of table %s in the store add up to %lld, past the "
                 "int range; %d is used",
                 table.c_str() ? table.c_str() : "", total, kept);
        return kept;
    }
    return static_cast<int>(total);
}

// Only the exact text "1" counts as entered; a missing entry reads as "0".
bool TSettings::EnteredUnlockable(str name) {
    return mPrefs->GetStr(kUnlockable + name, "0", GetCurrentUser()) == "1";
}

void TSettings::EnterUnlockable(str name) {
    mPrefs->SetStr(kUnlockable + name, "1", GetCurrentUser(), true);
}

// The stored text is the restaurant name, an underscore and the level: "bistro_3" gives "bistro"
// and 3. Text without an underscore is replaced by the tutorial restaurant at level 0.
void TSettings::GetLastCareerLevel(str& restaurant, int& level) {
    str fallback = TRestaurantInfo::GetInstance()->GetTutorialRestaurantName() + "_0";
    str text = mPrefs->GetStr(kLastLevelStr, fallback, GetCurrentUser());
    if (text.find('_') < 0) {
        text = fallback;
        if (text.find('_') < 0) {
            return;
        }
    }
    int split = text.find('_');
    restaurant = text.substr(0, split);
    level = text.substr(static_cast<unsigned>(split) + 1).to_int();
}

str TSettings::GetLastCareerRestaurant() {
    str restaurant;
    int level = 0;
    GetLastCareerLevel(restaurant, level);
    return restaurant;
}

// The format must stay one that GetLastCareerLevel can split at the first underscore.
void TSettings::SetLastCareerLevel(str r, int n) {
    mPrefs->SetStr(kLastLevelStr, str::getFormatted("%s_%d", r.c_str() ? r.c_str() : "", n),
                   GetCurrentUser(), true);
}

// In multiplayer the choice is a single member: the slot is ignored and nothing reaches the store,
// so the career record stays untouched. Otherwise the slot is changed within the current
// restaurant's record, which is saved at once.
void TSettings::SetCareerChoice(int slot, int value) {
    if (mMultiplayer || mMultiplayerLevelTest) {
        mMPCareerChoice = value;
        return;
    }
    if (!ValidLevel(slot, "SetCareerChoice")) {
        return;
    }
    int choices[kNumLevels];
    ReadScores(kLevelUpgradesStr + mCurrentRestaurant, choices);
    choices[slot] = value;
    WriteScores(kLevelUpgradesStr + mCurrentRestaurant, choices, true);
}

// The multiplayer tutorial level reads as 0 whatever was chosen, without altering the kept choice.
int TSettings::GetCareerChoice(int slot) {
    if (mMultiplayer || mMultiplayerLevelTest) {
        return IsMPTutorialLevel() ? 0 : mMPCareerChoice;
    }
    if (!ValidLevel(slot, "GetCareerChoice")) {
        return 0;
    }
    int choices[kNumLevels];
    ReadScores(kLevelUpgradesStr + mCurrentRestaurant, choices);
    return choices[slot];
}

void TSettings::SetHighScoreMode() {
    str table;
    if (mGameMode == kEndlessMode) {
        // Levels 1 and 2 map to table entries 2 and 3, and any other level to entry 1, so endless
        // mode never lands on the career entry 0.
        int index = (mCurrentLevel == 1 || mCurrentLevel == 2) ? mCurrentLevel + 1 : 1;
        table = GAMEMODE_SCORE_NAMES[index];
    } else {
        TRestaurantSetup* entry =
            TRestaurantInfo::GetInstance()->GetRestaurant(mCurrentRestaurant);
        table = entry ? entry->mScoreTable : str(GAMEMODE_SCORE_NAMES[0]);
    }
    // Without a hiscores object the chosen table is dropped, not kept for later, so a new call is
    // needed once one exists.
    if (mHiscores) {
        mHiscores->SetProperty(TQzHiscores::kGameModeTable, table);
    }
}

bool TSettings::IsAnonHighScoreMode() { return mHighScoreMode == kAnonymousScores; }
