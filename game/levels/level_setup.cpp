// The level manager's set-up, goals, texts, tables and snapshots.
#include <climits>
#include <cstring>

#include "base/debug.h"
#include "files/string_table.h"
#include "levels/level_manager.h"
#include "levels/restaurant.h"
#include "people/customer_animations.h"
#include "people/ram_animation.h"
#include "platform/platform.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "stations/simple_station.h"
#include "stations/table.h"

namespace {

// Prepares the level manager for a level and serves its goals, texts, tables and snapshots.
// SetupLevel resets the state, loads the document and passes on to CareerSetup or EndlessSetup,
// which read the goals and open a layout; only then are the station flags taken from that layout.
// SetupTables builds tables from the layout that is open and counts them by size for the
// schedule's draws. In endless mode mUpgradeIndex names the numbered layout in force, and the
// upgrade methods move between such layouts. Snapshots hold mState and the pending group's two
// texts, which must be read in the order they were saved.
bool RestaurantLevels() { return !gSettings || gSettings->mLevelMode == 0; }
bool EndlessGame() { return gSettings && gSettings->mGameMode == TSettings::kEndlessMode; }
bool TwoPlayerGame() { return gSettings && gSettings->MultiPlayerGame(true); }

// Without a platform or a string table the text is empty, and callers show nothing rather than
// fail.
str Localised(str key) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, "", "", "", "", "") : str("");
}

// Levels count from 1 in the keys: level index 0 of a restaurant named "cafe" with "intro" gives
// "career_cafe_1_intro".
str CareerKey(char const* what) {
    str name = gSettings ? gSettings->GetCurrentRestaurantName() : str("");
    int level = gSettings ? gSettings->mCurrentLevel + 1 : 1;
    return str::getFormatted("career_%s_%d_%s", name.c_str() ? name.c_str() : "", level, what);
}

}  // namespace

void TLevelManager::SetupLevel() {
    // These are the values a level keeps when it has no node, or when an endless one does not name
    // its stars.
    mState.mStars = 3;
    mState.mLeavePenalty = -500;
    mState.mGroupIndex = 0;
    mState.mEndlessLevel = 0;
    mState.mSnackChance = 0;
    mState.mPartiesCreated = 0;
    // Lets ScheduleBroken report once more for the new level.
    mBrokenReported = false;
    mRefusedValues.clear();
    // A restaurant level's file is read again, and an XML layout points into the old
    // document; an endless entry without a layout would otherwise keep that pointer.
    if (RestaurantLevels() && mLayout.GetXmlNode()) {
        mLayout.OpenLevelFromMem("");
    }
    // Opens the file, selects the level node, and reads the AI type, flashlight and table
    // type.
    LoadLevelDocument();
    if (mMode == kEndless) {
        EndlessSetup();
    } else {
        CareerSetup();
    }
    // Read after the set-up above, because that is what opens the layout. RecordLevelLayout later
    // writes these flags back into the level.
    mHasDessertStation = mLayout.HasDessertStation();
    mHasMopStation = mLayout.HasMopStation();
    mHasHighChairStation = mLayout.HasHighChairStation();
    mHasSnackStation = mLayout.HasSnackStation();
    mHasFlowerStation = mLayout.HasFlowerStation();
    mHasBench = mLayout.HasBench();
    mHasPhoneStation = mLayout.HasPhoneStation();
    mHasPodium = mLayout.HasPodiumStation();
    mHasDrinkStation = mLayout.HasDrinkStation();
    mHasFireplace = mLayout.HasFireplaceStation();
    mHasAlways = true;
    if (mWorld) {
        for (TSimpleStation* station : mWorld->mSimpleStations) {
            station->Init();
        }
    }
    // The customers' frame textures go with every level; their sheets and the scratch stay.
    if (TCustomerAnimationManager* animations = TCustomerAnimationManager::GetInstance()) {
        animations->ClearFrameTextures();
    }
    TRamAnimation::ClearCache();
}

// Prefers the XML layout to the grid text. When neither exists it returns false and leaves the
// layout that is open as it was, so the caller decides whether to clear it.
bool TLevelManager::OpenLayout(str xmlName, str gridName) {
    if (!mLevelNode) {
        return false;
    }
    if (TXmlNode* xml = mLevelNode->GetChild(xmlName.c_str())) {
        mLayout.mSource = mLevelFile;
        mLayout.OpenLevelFromXmlNode(xml);
        return true;
    }
    if (TXmlNode* grid = mLevelNode->GetChild(gridName.c_str())) {
        mLayout.OpenLevelFromMem(grid->GetContent());
        return true;
    }
    return false;
}

void TLevelManager::CareerSetup() {
    mState.mTotalTime = 0;
    if (mLevelNode) {
        // At most kMaxGroups gaps of kMaxDurationMs each: no overflow in 64 bits.
        long long sum = 0;
        str name;
        TXmlNode* child;
        mLevelNode->ResetChildren();
        // The total time is the sum of all arrival gaps: 4000 and 6500 milliseconds give 10.5
        // seconds.
        while (mLevelNode->GetNextChild(&name, &child)) {
            if (name.find("time") >= 0) {
                sum += CheckedInt(child->GetContent(), name.c_str(), 0, kMaxDurationMs, 0);
            }
        }
        mState.mTotalTime = float(double(sum) / 1000.0);
    }
    mState.mGoal = 0;
    mState.mExpert = 0;
    // Everything further down reads from the node, so a level without one ends here with an empty
    // layout.
    if (!mLevelNode) {
        if (EndlessGame()) {
            mState.mGoal = 100;
        }
        mLayout.OpenLevelFromMem("");
        return;
    }
    mState.mGoal = LevelInt("goal", 0, kMaxScore, 0);
    mState.mExpert = LevelInt("expert", 0, kMaxScore, 0);
    // The file gives the penalty as a positive number and the state holds it negative; the default
    // of 500 matches the -500 set in SetupLevel.
    mState.mLeavePenalty = -LevelInt("leavePenalty", 0, kMaxScore, 500);
    // Clears the layout when the level has none, so that the previous level's does not stay in
    // place.
    if (!OpenLayout("xmllayout", "layout")) {
        mLayout.OpenLevelFromMem("");
    }
    mState.mSnackChance = LevelInt("snackChance", 0, 100, 0);
    // RestaurantLevels is false only when settings exist, so gSettings can be used here without a
    // test.
    if (!RestaurantLevels() && FindChild("restaurant")) {
        gSettings->SetCurrentRestaurantByName(GetLevelValue("restaurant"));
    }
    // An endless game on a level that is not in endless mode ignores the goal from the file: it
    // starts at 100, and GoalReached then sets 2500.
    if (EndlessGame()) {
        mState.mGoal = 100;
    }
}

void TLevelManager::EndlessSetup() {
    mState.mGroupIndex = 0;
    mState.mEndlessLevel = 0;
    mState.mUpgradeIndex = 0;
    mState.mSnackChance = 0;
    if (mLevelNode) {
        bool present;
        // Below 1 the level starts with 5 stars, as it always has.
        int value = LevelInt("numStars", INT_MIN, kMaxStars, 3, &present);
        if (present) {
            mState.mStars = value < 1 ? 5 : value;
        }
        mState.mLeavePenalty = -LevelInt("leavePenalty", 0, kMaxScore, 500);
        // The interval and the three multiplier values change only when the level names them.
        // Otherwise they keep what they had, which is why RestartLevel puts them back to neutral
        // values before it calls SetupLevel.
        value = LevelInt("difficultyIncreaseMS", 0, kMaxDurationMs, 0, &present);
        if (present) {
            mState.mStepInterval = float(value) / 1000.0f;
        }
        if (FindChild("startingTimeMultiplier")) {
            mState.mTimeMultiplier =
                LevelFloat("startingTimeMultiplier", 0.0f, kMaxMultiplier, 1.0f);
        }
        if (FindChild("timeMultiplierDecrease")) {
            mState.mMultiplierDecrease =
                LevelFloat("timeMultiplierDecrease", 0.0f, kMaxMultiplier, 0.0f);
        }
        if (FindChild("timeMultiplierMinimum")) {
            mState.mMultiplierMinimum =
                LevelFloat("timeMultiplierMinimum", 0.0f, kMaxMultiplier, 1.0f);
        }
        // Parties are counted in 16 bits.
        mState.mShiftCustomers = LevelInt("numShiftCustomers", 0, 65535, 0);
        // Only the exact value 1 turns doubling on; any other number leaves it off.
        mState.mDoubleUp = LevelInt("doubleUpGroups", INT_MIN, INT_MAX, 0) == 1;
        // Position i is the weight of a group of i + 1, so by default a quarter are threes and
        // three quarters are fours. The weights need not add up to 1, as the schedule gives what
        // is left over to size 4. An attribute that is missing or empty keeps its default.
        float const defaults[6] = {0, 0, 0.25f, 0.75f, 0, 0};
        memcpy(mState.mSizeWeights, defaults, sizeof(defaults));
        if (TXmlNode* weights = FindChild("combinableProbabilities")) {
            static char const* const kNames[6] = {"kOne", "kTwo", "kThree",
                                                  "kFour", "kFive", "kSix"};
            for (int i = 0; i < 6; ++i) {
                str text = weights->GetAttribute(kNames[i]);
                if (text.length() != 0) {
                    mState.mSizeWeights[i] =
                        CheckedFloat(text, kNames[i], 0.0f, 1.0f, defaults[i]);
                }
            }
        }
    }
    mState.mGoal = 0;
    mState.mExpert = 0;
    if (mLevelNode) {
        mState.mGoal = LevelInt("goal1", 0, kMaxScore, 0);
        // The result is not needed: without a layout of its own an endless level keeps the one
        // already open.
        OpenLayout("xmllayout", "layout");
        // In endless mode the level's snack chance counts only for two players; otherwise it stays
        // at the 0 set above.
        if (TwoPlayerGame()) {
            mState.mSnackChance = LevelInt("snackChance", 0, 100, 0);
        }
    }
}

// Resets the factors and timers that SetupLevel does not touch, and must do so first, because the
// set-up then overwrites them with the level's own values. mNextStep stays 0 until StartLevel
// takes it from the step interval.
void TLevelManager::RestartLevel() {
    mState.mPartiesCreated = 0;
    mState.mWaitingFactor = 1.0f;
    mState.mLineFactor = 1.0f;
    mState.mDifficultyTimer = 0;
    mState.mNextStep = 0;
    mState.mStepInterval = 0;
    mState.mTimeMultiplier = 1.0f;
    mState.mMultiplierDecrease = 0;
    mState.mMultiplierMinimum = 1.0f;
    SetupLevel();
}

bool TLevelManager::AdvanceLevel() {
    if (!gSettings) {
        return false;
    }
    int i = gSettings->mCurrentLevel;
    int n = gSettings->GetNumLevelsInRestaurant(gSettings->GetCurrentRestaurantName());
    // The index counts from 0, so with 10 levels index 9 is the last and there is nothing to
    // advance to.
    if (i >= n - 1) {
        return false;
    }
    gSettings->SetCurrentLevel(i + 1);
    // In endless mode only the current level changes here; nothing is set up again.
    if (mMode != kEndless) {
        mState.mPartiesCreated = 0;
        SetupLevel();
    }
    return true;
}

void TLevelManager::GoalReached() {
    if (mMode == kEndless && mLevelNode) {
        // Each numbered goal is added to the one before, and the last is repeated when the numbers
        // run out. With goal1 at 1000, goal2 at 700 and no goal3, the targets are 1000, 1700 and
        // 2400. By then mEndlessLevel is ahead of mGroupIndex, and that lead is what shortens the
        // gaps in ScheduleNextGroup.
        mState.mEndlessLevel += 1;
        // Goals grow by at most kMaxScore a time, and stop short of overflowing.
        int next = LevelInt(str::getFormatted("goal%d", mState.mGroupIndex + 2), 0, kMaxScore, 0);
        int step = next;
        if (next > 0) {
            mState.mGroupIndex += 1;
        } else {
            step = LevelInt(str::getFormatted("goal%d", mState.mGroupIndex + 1), 0, kMaxScore, 0);
        }
        mState.mGoal = mState.mGoal > INT_MAX - step ? INT_MAX : mState.mGoal + step;
    } else if (EndlessGame()) {
        mState.mGoal = 2500;
    }
}

str TLevelManager::GetCurrentLevelStr() {
    if (mMode == kEndless) {
        // Endless levels are numbered by the goals reached, so the text changes with each call of
        // GoalReached.
        return str::getFormatted("%d", mState.mEndlessLevel + 1);
    }
    return str::getFormatted("%d", gSettings ? gSettings->mCurrentLevel + 1 : 1);
}

str TLevelManager::GetLevelIntroText() {
    if (mMode == kEndless) {
        TXmlNode* text = FindChild("text");
        TXmlNode* intro = text ? text->GetChild("intro") : nullptr;
        return intro ? intro->GetContent() : str("");
    }
    if (RestaurantLevels()) {
        return Localised(CareerKey("intro"));
    }
    // Settings must exist here, since without them RestaurantLevels is true and the branch above
    // has returned.
    return gSettings->mOneOffLevelDescription;
}

str TLevelManager::GetLevelOverText(bool success) {
    if (mMode == kEndless) {
        TXmlNode* text = FindChild("text");
        TXmlNode* over = text ? text->GetChild(success ? "succeed" : "fail") : nullptr;
        return over ? over->GetContent() : str("");
    }
    if (RestaurantLevels()) {
        return Localised(CareerKey(success ? "succeed" : "fail"));
    }
    return Localised(success ? "genericwin" : "genericlose");
}

void TLevelManager::GetLevelTuningInformation(int* difficultyIncreaseMs,
                                              float* startingTimeMultiplier,
                                              float* timeMultiplierMinimum,
                                              float* timeMultiplierDecrease,
                                              int* numShiftCustomers, bool* doubleUpGroups) {
    // Each pointer may be null when the caller does not want that value. The interval is kept in
    // seconds and goes back to milliseconds, with any fraction cut off.
    if (difficultyIncreaseMs) {
        *difficultyIncreaseMs = static_cast<int>(mState.mStepInterval * 1000.0f);
    }
    // This is the multiplier in force now, which UpdateQueue lowers during play, so it equals the
    // starting value only before the first step.
    if (startingTimeMultiplier) {
        *startingTimeMultiplier = mState.mTimeMultiplier;
    }
    if (timeMultiplierMinimum) {
        *timeMultiplierMinimum = mState.mMultiplierMinimum;
    }
    if (timeMultiplierDecrease) {
        *timeMultiplierDecrease = mState.mMultiplierDecrease;
    }
    if (numShiftCustomers) {
        *numShiftCustomers = mState.mShiftCustomers;
    }
    if (doubleUpGroups) {
        *doubleUpGroups = mState.mDoubleUp;
    }
}

// Tables.

void TLevelManager::SetupTables(std::list<TTable*>* tables, std::vector<TBar*>* bars, str folder,
                                TOven* oven) {
    if (!tables) {
        return;
    }
    // Without a world or a restaurant the chairs count as not upgraded.
    int upgradeLevel = mWorld && mWorld->mRestaurant ? mWorld->mRestaurant->GetChairUpgrade() : 0;
    mLayout.SetupTables(tables, bars, folder, mTableType == 1, upgradeLevel, oven);
    int counts[3] = {0, 0, 0};
    for (TTable* table : *tables) {
        // Only tables with 2, 4 or 6 seats are counted; any other size has no part in the
        // schedule's draws.
        int seats = table->GetSeatCount();
        if (seats == 2) {
            counts[0] += 1;
        } else if (seats == 4) {
            counts[1] += 1;
        } else if (seats == 6) {
            counts[2] += 1;
        }
    }
    // Both sets start equal, so the schedule begins with a full round of draws and can refill it
    // later from mTablesBySize.
    for (int i = 0; i < 3; ++i) {
        mState.mTablesBySize[i] = counts[i];
        mState.mDrawsLeftBySize[i] = counts[i];
    }
}

void TLevelManager::MergeLayouts(std::list<TTable*>* tables, std::vector<TBar*>* bars, str folder,
                                 TOven* oven) {
    if (!tables) {
        return;
    }
    // Opens the layout now in force again: number 2 when two upgrades are in place, and the plain
    // names before the first upgrade or outside endless mode.
    if (mMode == kEndless && mState.mUpgradeIndex > 0) {
        OpenLayout(str::getFormatted("xmllayout%d", mState.mUpgradeIndex),
                   str::getFormatted("layout%d", mState.mUpgradeIndex));
    } else {
        OpenLayout("xmllayout", "layout");
    }
    // Built in a list of its own, so that the old tables are still there to compare with.
    std::list<TTable*> fresh;
    SetupTables(&fresh, bars, folder, oven);
    for (TTable* table : fresh) {
        table->mNewTable = true;
        for (TTable* old : *tables) {
            // A table with the same seats and the same default location as an old one is not
            // marked as new. The coordinates must match exactly, so a table moved even slightly
            // counts as new.
            if (old->GetSeatCount() == table->GetSeatCount() &&
                old->mDefaultLocation.x == table->mDefaultLocation.x &&
                old->mDefaultLocation.y == table->mDefaultLocation.y) {
                table->mNewTable = false;
                break;
            }
        }
    }
    // The old tables go only after the comparison. Pointers to them held elsewhere are no longer
    // valid after this loop.
    for (TTable* old : *tables) {
        delete old;
    }
    // The caller's list receives the new tables, and the pointers to the deleted ones vanish with
    // the local list.
    tables->swap(fresh);
}

str TLevelManager::LayoutText(str gridName, str xmlName) {
    if (TXmlNode* grid = FindChild(gridName)) {
        return grid->GetContent();
    }
    if (TXmlNode* xml = FindChild(xmlName)) {
        return xml->AsString();
    }
    return str("");
}

bool TLevelManager::TableUpgradeAvailable() {
    if (mMode != kEndless || !mLevelNode) {
        return false;
    }
    int i = mState.mUpgradeIndex;
    str nextGrid = str::getFormatted("layout%d", i + 1);
    str nextXml = str::getFormatted("xmllayout%d", i + 1);
    // Without a layout of the next number there is nothing to upgrade to.
    if (!FindChild(nextGrid) && !FindChild(nextXml)) {
        return false;
    }
    str currentGrid = str::getFormatted("layout%d", i);
    str currentXml = str::getFormatted("xmllayout%d", i);
    // With index 0 the names asked for are layout0 and xmllayout0. A level that has neither offers
    // its first upgrade without a comparison.
    if (!FindChild(currentGrid) && !FindChild(currentXml)) {
        return true;
    }
    // A next layout with the same text as the current one would change nothing, so it is not
    // offered.
    return !(LayoutText(nextGrid, nextXml) == LayoutText(currentGrid, currentXml));
}

void TLevelManager::TableUpgrade(std::list<TTable*>* tables, std::vector<TBar*>* bars, str folder,
                                 TOven* oven) {
    if (mMode != kEndless || !mLevelNode) {
        return;
    }
    int n = mState.mUpgradeIndex + 1;
    // On failure the tables and the index stay as they were; the index moves only after the new
    // tables are set up.
    if (!OpenLayout(str::getFormatted("xmllayout%d", n), str::getFormatted("layout%d", n))) {
        return;
    }
    SetupTables(tables, bars, folder, oven);
    mState.mUpgradeIndex = n;
}

// Opens the highest layout available up to n: with n at 3 and only number 1 present it tries 3, 2
// and then 1, and 0 stands for the plain names. It builds no tables and does not change
// mUpgradeIndex.
void TLevelManager::SetTableUpgrade(int n) {
    for (int i = n; i >= 0; --i) {
        str xmlName = i == 0 ? str("xmllayout") : str::getFormatted("xmllayout%d", i);
        str gridName = i == 0 ? str("layout") : str::getFormatted("layout%d", i);
        if (OpenLayout(xmlName, gridName)) {
            return;
        }
    }
}

void TLevelManager::RecordLevelLayout(int n) {
    // Without a world there are no tables to take, and an empty layout would replace the
    // level's.
    if (!mWorld) {
        WriteDbg("Layout %d not recorded: there is no level world", n);
        return;
    }
    RecordLevelLayout(n, &mWorld->mTables, &mWorld->mBars);
}

void TLevelManager::RecordLevelLayout(int n, std::list<TTable*>* tables,
                                      std::vector<TBar*>* bars) {
    if (!mLevelNode) {
        return;
    }
    // Only endless restaurant levels keep a layout for each upgrade; elsewhere the plain layout is
    // replaced whatever n is.
    bool numbered = mMode == kEndless && RestaurantLevels() && n != 0;
    str xmlName = numbered ? str::getFormatted("xmllayout%d", n) : str("xmllayout");
    TXmlNode* node = mLevelNode->GetChild(xmlName.c_str());
    // An existing node is written again, so recording twice does not leave two layouts of the same
    // name.
    if (!node) {
        node = mLevelNode->CreateChild(xmlName.c_str());
    }
    mLayout.WriteLayoutNode(node, tables, bars, mHasDrinkStation, mHasSnackStation,
                            mHasDessertStation, mHasMopStation, mHasHighChairStation,
                            mHasPhoneStation, mHasPodium, mHasBench, mHasFlowerStation,
                            mHasFireplace);
    // The grid text of the same layout is removed, because it would now be out of date, and
    // LayoutText would still return it ahead of the XML.
    RemoveLevelValue(numbered && n > 0 ? str::getFormatted("layout%d", n) : str("layout"));
}

// Snapshots.

namespace {

// The closing zero is saved as well, so an empty text is still one character long. RestoreState
// relies on this and refuses a text of length 0.
void SaveText(std::list<TStateBufferBase*>* states, str const& text) {
    char const* s = text.c_str() ? text.c_str() : "";
    SaveStateArray<char>(*states, s, unsigned(strlen(s)) + 1);
}

}  // namespace

void TLevelManager::SaveState(std::list<TStateBufferBase*>* states) {
    if (!states) {
        return;
    }
    // The record, the type and then the colours: RestoreState reads them in this order, so a
    // change here needs the same change there.
    SaveStateRecord(*states, mState);
    SaveText(states, mGroupType);
    SaveText(states, mGroupColors);
}

bool TLevelManager::RestoreState(TStateCursor& at) {
    // Everything is read before anything changes.
    TStateCursor read = at;
    TLevelManagerState const* state = read.ReadOne<TLevelManagerState>();
    if (!state) {
        WriteDbg("Snapshot: the level manager's record was expected");
        return false;
    }
    char const* texts[2] = {nullptr, nullptr};
    for (char const*& text : texts) {
        unsigned count = 0;
        text = read.ReadArray<char>(&count);
        // The last character must be the closing zero, since the strings below are made from bare
        // pointers and would otherwise read past the end of the snapshot.
        if (!text || count == 0 || text[count - 1] != '\0') {
            WriteDbg("Snapshot: the level manager's group text was expected");
            return false;
        }
    }
    mState = *state;
    mGroupType = str(texts[0]);
    mGroupColors = str(texts[1]);
    // The caller's cursor moves only on success; after a failure it still stands at the start of
    // this record.
    at = read;
    return true;
}
