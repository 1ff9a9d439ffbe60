// The world's life: construction, the set-up for a level, clearing a level, destruction, and
// the values of "config/global.xml".
#include "play/game_data.h"

#include "base/color.h"
#include "base/debug.h"
#include "files/file.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "frontend/ui_utilities.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/my_diner.h"
#include "levels/restaurant.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/autopilot.h"
#include "people/chef.h"
#include "people/party.h"
#include "people/pathfinder.h"
#include "people/phone_staff.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/bar.h"
#include "stations/bench.h"
#include "stations/counter.h"
#include "stations/dish_cart.h"
#include "stations/drink_station.h"
#include "stations/entertainer.h"
#include "stations/fireplace_station.h"
#include "stations/flower_station.h"
#include "stations/food_station.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "stations/oven.h"
#include "stations/phone_station.h"
#include "stations/podium.h"
#include "stations/shelf_station.h"
#include "stations/simple_station.h"
#include "stations/table.h"
#include "stations/ticket_station.h"

namespace {

char const kSeatSound[] = "audio/sfx/sfx_seat_people_snd.ogg";
char const kTextFont[] = "assets/fonts/heading.mvec";
unsigned const kNoticeWidth = 800;
unsigned const kNoticeHeight = 600;
unsigned const kNoticeFontSize = 64;
unsigned const kClosedHeight = 20;
unsigned const kClosedFontSize = 10;
unsigned const kCentred = 5;

TRestaurantSettings* Places() { return TRestaurantSettings::GetInstance(); }

// The lookup asks for index 0 of the item. Without a settings singleton the answer is a
// default-constructed TVec2, so the constructor can still place every station and the world comes
// up without restaurant settings.
TVec2 Location(TRestaurantSettings::ELocationSettings item) {
    TRestaurantSettings* places = Places();
    return places ? places->GetLocation(item, 0) : TVec2();
}

// The element under "dataroot"/"globals", or null.
TXmlNode* GlobalsNode(TXmlNode* document) {
    TXmlNode* root = document ? document->GetChild("dataroot") : nullptr;
    return root ? root->GetChild("globals") : nullptr;
}

// The output is written only when the key exists, and the result says whether it was. The readers
// below rely on this: a missing key leaves their target untouched, so it keeps its default or the
// value an earlier read gave it.
bool ReadText(TXmlNode* globals, char const* key, str* out) {
    TXmlNode* node = globals ? globals->GetChild(key) : nullptr;
    if (!node) {
        return false;
    }
    *out = node->GetContent();
    return true;
}

void ReadInt(TXmlNode* globals, char const* key, int32_t* value) {
    str text;
    if (ReadText(globals, key, &text)) {
        *value = text.to_int();
    }
}

void ReadDecimal(TXmlNode* globals, char const* key, float* value) {
    str text;
    if (ReadText(globals, key, &text)) {
        *value = text.to_float();
    }
}

// Whole milliseconds into seconds.
void ReadMs(TXmlNode* globals, char const* key, float* seconds) {
    // The text is parsed as a whole number before the division, which is done in double and only
    // then narrowed: "1500" becomes 1.5 seconds. Values that need a fraction of a millisecond go
    // through ReadDecimalMs.
    str text;
    if (ReadText(globals, key, &text)) {
        *seconds = float(double(text.to_int()) / 1000.0);
    }
}

// Decimal milliseconds into seconds.
void ReadDecimalMs(TXmlNode* globals, char const* key, float* seconds) {
    // Unlike ReadMs, this keeps the fraction of the text: "250.5" becomes 0.2505 seconds.
    str text;
    if (ReadText(globals, key, &text)) {
        *seconds = float(double(text.to_float()) / 1000.0);
    }
}

bool TwoPlayerGame() { return gSettings && gSettings->MultiPlayerGame(true); }

int GameMode() { return gSettings ? gSettings->GetCurrentGameModeInt() : 0; }

// Without a platform or string table the label itself is returned, so the closed sign would show
// the word "closed" rather than nothing.
str StringTableText(char const* label) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    return strings ? strings->GetString(label, 0, nullptr) : str(label);
}

}  // namespace

// Construction.

TGameData::TGameData(TXmlNode* globals, int localPlayer, int otherPlayer, bool online)
    : TGameData() {
    // The delegated default constructor has already finished here, so the pointers start out null.
    // By the language's rules the destructor also runs if something below throws, and it then
    // meets null for whatever was not yet built.
    mLocalPlayer = localPlayer;
    mOtherPlayer = otherPlayer;
    // 1. Members constructed.
    mTableMergeDistance = 0;
    // This only reports the problem. Construction goes on, because the readers accept a missing
    // element and leave their defaults in place.
    if (!GlobalsNode(globals)) {
        WriteDbg("Level world: \"config/global.xml\" gives no \"dataroot\"/\"globals\"; every "
                 "value takes its default");
    }

    // 2. The restaurant scene; the player's own diner furnishes its own.
    if (gSettings && gSettings->GetCurrentRestaurantName() == TSettings::kMyDinerName) {
        mRestaurant = new TMyDiner();
    } else {
        mRestaurant = new TRestaurant();
    }
    mRestaurant->Initialize();

    // 3.
    mOven = new TOven;
    mChef = new TChef;
    mState.mClosedSignPos = Location(TRestaurantSettings::kClosedSign);
    mTutorial.mGameData = this;
    mScoreManager = new TScoreManager();
    mYoz[0] = mYoz[1] = nullptr;

    // 4. The level manager, and whether the tutorial runs.
    bool runTutorial = false;
    // Career is the starting choice, and one endless case keeps it: a single player who has not
    // yet played the endless tutorial, outside a UGC diner, gets a career-mode manager with the
    // tutorial on. Once that tutorial is played, the mode becomes kEndless and the tutorial stays
    // off. Two players get kEndless at once, with the tutorial only on the level IsMPTutorialLevel
    // names.
    TLevelManager::eLevelMode mode = TLevelManager::kCareer;
    if (GameMode() == TSettings::kEndlessMode) {
        if (gSettings->HasPlayedEndlessTutorial() || TwoPlayerGame() || gSettings->IsUGCDiner()) {
            mode = TLevelManager::kEndless;
            runTutorial = TwoPlayerGame() && gSettings->IsMPTutorialLevel();
        } else {
            runTutorial = true;
        }
    } else if (gSettings) {
        // Outside endless mode all three conditions must hold: regular levels, the tutorial
        // restaurant, and level index 0. Level 1 of the same restaurant already runs without the
        // tutorial.
        runTutorial = gSettings->GetLevelMode() == TSettings::kRegularLevels &&
                      gSettings->GetCurrentRestaurantName() ==
                          TRestaurantInfo::GetInstance()->GetTutorialRestaurantName() &&
                      gSettings->GetCurrentLevel() == 0;
    }
    mLevelManager = new TLevelManager(mode);
    // The queries read the current step: a tutorial without steps stays off.
    mTutorial.SetActive(runTutorial && !mTutorial.GetSteps().empty());
    // The manager's constructor takes only the mode, so its way back to the world is set here,
    // before anything below can ask it about the level.
    mLevelManager->mWorld = this;

    // 5. Fixed stations, in id order: dish cart, ticket station, dessert station, drink
    //    station, snack station, flower station, fireplace station. The high-chair and mop
    //    stations find their own places.
    mDishCart = new TDishCart(Location(TRestaurantSettings::kDishCart));
    mTicketStation = new TTicketStation(Location(TRestaurantSettings::kTicketStation));
    mDessertStation = new TDessertStation(Location(TRestaurantSettings::kDessertStation));
    mDrinkStation = new TDrinkStation(Location(TRestaurantSettings::kDrinkStation));
    mSnackStation = new TSnackStation(Location(TRestaurantSettings::kSnackStation));
    mFlowerStation = new TFlowerStation(Location(TRestaurantSettings::kFlowerStation));
    mFireplaceStation = new TFireplaceStation(Location(TRestaurantSettings::kFireplaceStation));
    mHighChairStation = new THighChairStation();
    mMopStation = new TMopStation();
    mBench = new TBench();
    mPhoneStation = new TPhoneStation();
    mPodium = new TPodium();
    //    Scripted stations.
    if (TRestaurantSettings* settings = TRestaurantSettings::GetInstance()) {
        // These stations belong to the world, not to a level: ClearLevelData leaves them alone and
        // only the destructor deletes them.
        settings->CreateSimpleStations(mSimpleStations);
    }

    // 6. Waitresses: the remote player's wears the opponent's clothing.
    mYoz[0] = new TYoz(globals, this, false, 0, online && otherPlayer == 0);
    // In a one-player game the second slot stays null until SetupComputerOpponent fills it, which
    // is why loops over mYoz test each entry. With an online game where otherPlayer is 0, slot 0
    // gets true as its last argument and slot 1 gets false.
    if (TwoPlayerGame()) {
        mYoz[1] = new TYoz(globals, this, false, 1, online && otherPlayer == 1);
    }
    // 7. The bus boy, the entertainer, the hostess (at the podium) and the drink server (at
    //    the drink station).
    mBusBoy = new TBusBoy(globals);
    // The helpers borrow what they are given here: the score manager, the podium and the drink
    // station must be built before this point, and the destructor must delete the helpers before
    // them.
    mBusBoy->mScores = mScoreManager;
    mEntertainer = new TEntertainer(globals, Location(TRestaurantSettings::kEntertainer),
                                    Location(TRestaurantSettings::kEntertainerProp));
    mHostess = new THostess();
    mHostess->mPodium = mPodium;
    mDrinkServer = new TDrinkServer(globals);
    mDrinkServer->mDrinkStation = mDrinkStation;

    // 8. The closed sign and the chair upgrade.
    str sign = str::getFormatted("%sfurniture/closed",
                                 gSettings ? gSettings->GetCurrentRestaurantFolder().c_str() : "");
    // The restaurant's own sign is used only if its .png file is there; otherwise the shared
    // "ui/closed" picture is taken. The existence test needs the extension, while the texture is
    // requested without it.
    mClosedSignTexture = TTexture::Get(TFile::Exists(sign + ".png") ? sign : str("ui/closed"), 0);
    if (!mClosedSignTexture) {
        WriteDbg("Level world: no closed-sign picture");
    }
    mState.mChairUpgrade = mRestaurant->GetChairUpgrade();

    // 9. Podium defaults, the construction values; the seat sound.
    mPodium->SetDefaults(globals);
    // This has to come after the high-chair station is built in step 5, because the patience value
    // is pushed into that station and is skipped when the station is null.
    ReadConstructionValues(globals);
    mSeatSound = TSound::Get(kSeatSound, true, 1000);

    // 10. The phone station's helpers; only the local player's waitress opens its dialog.
    mPhoneStation->SetPowerups(mYoz, mBusBoy, mDrinkServer, mHostess, mEntertainer);
    mPhoneStation->mLocalPlayer = mLocalPlayer;

    // 11. The texts.
    mOutlineOpen = "<outline \"color=000000\" size=\"2\">";
    mOutlineClose = "</outline>";
    mNoticeText = TTextGraphic::Create("", kNoticeWidth, kNoticeHeight, kCentred, kTextFont,
                                       kNoticeFontSize, TColor(0.9f, 0.05f, 0.05f, 1.0f));
    // The closed text is laid out exactly as wide as the sign picture so that it centres on it.
    // Without a picture the width is 0, which avoids reading the size of a null texture.
    unsigned signWidth = mClosedSignTexture ? unsigned(mClosedSignTexture->GetWidth()) : 0u;
    mClosedText = TTextGraphic::Create(StringTableText("closed"), signWidth, kClosedHeight,
                                       kCentred, kTextFont, kClosedFontSize,
                                       TColor(0, 0, 0, 1));

    // 12. Computer players. The counter and what stands on it.
    for (int player = 0; player < kNumPlayers; ++player) {
        // A pilot is made for each player slot whether or not a computer plays it, and the pilots
        // stay until the world is destroyed.
        mAutoPilot[player] = new TAutoPilot(player);
    }
    // The counter is wired last because it borrows objects made in the earlier steps. It receives
    // the address of the food station list, not its contents, so the stations rebuilt for each
    // level reach it without wiring it again.
    mCounter = new TCounter;
    mCounter->mRestaurant = mRestaurant;
    mCounter->mTicketStation = mTicketStation;
    mCounter->mDrinkStation = mDrinkStation;
    mCounter->mChef = mChef;
    mCounter->mFoodStations = &mFoodStations;
}

// Builds an empty world: no scene, no level manager, no stations and player numbers of -1.
// InitForLevel refuses such a world, and the destructor can still run on it because deleting a
// null pointer does nothing. A new owning pointer must be added to this list, or the destructor
// would delete garbage.
TGameData::TGameData()
    : mScoreManager(nullptr),
      mMouseMode(0),
      mRestaurant(nullptr),
      mGameState(0),
      mYoz{nullptr, nullptr},
      mTicketStation(nullptr),
      mDrinkStation(nullptr),
      mDessertStation(nullptr),
      mSnackStation(nullptr),
      mFlowerStation(nullptr),
      mHighChairStation(nullptr),
      mMopStation(nullptr),
      mBench(nullptr),
      mPhoneStation(nullptr),
      mPodium(nullptr),
      mChef(nullptr),
      mDishCart(nullptr),
      mFireplaceStation(nullptr),
      mCounter(nullptr),
      mLastFrameTime(0),
      mLevelManager(nullptr),
      mOven(nullptr),
      mTableMergeDistance(0),
      mBusBoy(nullptr),
      mEntertainer(nullptr),
      mHostess(nullptr),
      mDrinkServer(nullptr),
      mLocalPlayer(-1),
      mOtherPlayer(-1),
      mNoticeText(nullptr),
      mClosedText(nullptr),
      mHeldFromBench(false),
      mHeldParty(nullptr),
      mTryoutTable(nullptr),
      mAutoPilot{nullptr, nullptr} {
    mTutorial.mGameData = this;
}

// These values are read at construction, in contrast to ReadLevelValues, which runs again for
// every level. If "highChairPatience" is missing, the station still receives the default held in
// mGlobals.
void TGameData::ReadConstructionValues(TXmlNode* document) {
    TXmlNode* globals = GlobalsNode(document);
    ReadDecimal(globals, "highChairPatience", &mGlobals.mHighChairPatience);
    ReadInt(globals, "tablemergedistance", &mGlobals.mTableMergeDistance);
    if (mHighChairStation) {
        mHighChairStation->mState.mPatience = mGlobals.mHighChairPatience;
    }
    // The merge distance is kept twice, in mGlobals and in the world itself, so a change to one
    // has to be carried to the other.
    mTableMergeDistance = mGlobals.mTableMergeDistance;
}

// InitForLevel calls this before EnableExtras, which hands the drink, flower and warmth values on
// to the stations. Called later, the stations would start with the values of the level before.
void TGameData::ReadLevelValues(TXmlNode* document) {
    TXmlNode* globals = GlobalsNode(document);
    // The cook time is set back to 2 seconds first, so a missing "foodReadyMS" gives 2.0 and not
    // the previous value. With "3000" the oven receives 3.0 both as base and as current cook time.
    // The other values here have no such reset and keep what they last held.
    mGlobals.mFoodReadyTime = 2.0f;
    ReadMs(globals, "foodReadyMS", &mGlobals.mFoodReadyTime);
    if (mOven) {
        mOven->SetBaseCookTime(mGlobals.mFoodReadyTime);
        mOven->SetCookTime(mGlobals.mFoodReadyTime);
    }
    ReadMs(globals, "closingTimeMS", &mState.mClosingTime);
    ReadInt(globals, "benchHeartBoost", &mState.mBenchHeartBoost);
    str text;
    if (mBench && ReadText(globals, "benchPatienceMultiplier", &text)) {
        mBench->mPatience = text.to_float();
    }
    ReadMs(globals, "drinkRefreshMS", &mGlobals.mDrinkRefreshTime);
    ReadInt(globals, "drinkMood", &mGlobals.mDrinkMood);
    ReadMs(globals, "flowerRefreshMS", &mGlobals.mFlowerRefreshTime);
    ReadInt(globals, "flowerMood", &mGlobals.mFlowerMood);
    ReadMs(globals, "warmthRefreshMS", &mGlobals.mWarmthRefreshTime);
    ReadInt(globals, "warmthMood", &mGlobals.mWarmthMood);
    ReadDecimalMs(globals, "warmthDurationMS", &mGlobals.mWarmthDuration);
    ReadDecimalMs(globals, "warmthReactDelayMS", &mGlobals.mWarmthReactDelay);
    ReadDecimal(globals, "warmthRange", &mGlobals.mWarmthRange);
}

// Set-up for a level.

void TGameData::InitForLevel(TXmlNode* globals) {
    // The editor's bare world has no level to set up.
    if (!mLevelManager || !mRestaurant) {
        WriteDbg("Level world: a world without a level manager or scene is not set up");
        return;
    }
    // 1. Computer opponent.
    SetupComputerOpponent(globals);
    // 2. Resets. The walking grid's layouts count from here, as on the other machine.
    ResetLevelState();
    TPathfinder::MarkLevelStart();
    // 3. The old tables go only once the new ones are built, so that the art and sounds they
    //    share stay loaded instead of being read and decoded again.
    std::list<TTable*> previous;
    // After the swap mTables is empty, so the table loop in ClearLevelData finds nothing to
    // delete. The old joined tables and parties are therefore destroyed while the tables they may
    // refer to still exist.
    previous.swap(mTables);
    ClearLevelData();
    // 4. The level's tables and bars.
    TRestaurantSettings* places = Places();
    mLevelManager->MergeLayouts(&mTables, &mBars, places ? places->GetSeatingFolder() : str(""),
                                mOven);
    // Only now, with the new tables holding their own art and sounds, are the old ones deleted.
    for (TTable* table : previous) {
        delete table;
    }
    // 5.
    BuildJoinedTables();
    // 6. Waitresses told the table type, which they pass on to their helpers.
    for (TYoz* yoz : mYoz) {
        if (yoz) {
            // Table type 1 is what counts as true here, and the food stations below are given the
            // same test as perPlayer. The two must agree, or waitresses and stations would work by
            // different rules.
            yoz->SetTableType(mLevelManager->GetTableType() == 1);
        }
    }
    // 7. Podium defaults, the level's values.
    if (mPodium) {
        mPodium->SetDefaults(globals);
    }
    ReadLevelValues(globals);
    // 8.
    if (mOven) {
        // The outputs start at 0, so the oven gets defined numbers even if the level manager
        // leaves one of them unset.
        float dashPower = 0, dashLength = 0, dashAvail = 0;
        float handLife = 0, handAvail = 0;
        mLevelManager->GetDashBarValue(&dashPower, &dashLength, &dashAvail);
        mLevelManager->Get4HandValue(&handLife, &handAvail);
        mOven->Reset(dashPower, dashLength, dashAvail, handLife, handAvail);
    }
    if (mBench) {
        mBench->Enable(mBench->mEnabled, false);
    }
    // 9. The food stations, rebuilt for every level, and the ticket station told of them.
    if (places) {
        // The two lists are paired by position in the list. With three positions and two stand
        // points, two stations are built, the third is reported and the loop stops; surplus stand
        // points are ignored. ClearLevelData has emptied mFoodStations, so stations do not pile up
        // from level to level.
        std::list<TVec2> positions, standSpots;
        places->GetFoodStationLocations(positions, standSpots);
        bool perPlayer = mLevelManager->GetTableType() == 1;
        auto stand = standSpots.begin();
        for (TVec2 const& position : positions) {
            if (stand == standSpots.end()) {
                WriteDbg("Level world: a food station without a stand point is left out");
                break;
            }
            // The casts cut the station's position to whole pixels, so 120.7 becomes 120, while
            // the stand point keeps its fraction.
            mFoodStations.push_back(new TFoodStation(
                TPoint(int32_t(position.x), int32_t(position.y)), *stand, perPlayer));
            ++stand;
        }
    }
    if (mTicketStation) {
        mTicketStation->SetFoodStations(mOven, &mFoodStations);
    }
    // 10.
    for (TYoz* yoz : mYoz) {
        if (yoz) {
            // The old food stations were deleted in ClearLevelData, so each waitress has to be
            // given the list again, after it has been refilled.
            yoz->Reset();
            yoz->SetFoodStations(&mFoodStations);
        }
    }
    // 11.
    UpdateTables();
    // 12. Staff and stations, then the level clock, the banners and the scene.
    ResetStaffAndStations();
    // Staff and stations have just been reset, and the two enabling calls follow further down. In
    // this order nothing a reset clears can undo what the level switches on.
    mState.mLevelProgress = 0;
    mState.mNoticeTimers[0] = 0;
    mState.mNoticeTimers[1] = 0;
    mRestaurant->SetupForLevel();
    // 13.
    EnableStationsFromLayout();
    // 14.
    EnableExtras();
    // 15.
    if (GameMode() == TSettings::kCareerMode && gSettings) {
        // Endless play does not come here, so it leaves the remembered career level as it was.
        gSettings->SetLastCareerLevel(gSettings->GetCurrentRestaurantName(),
                                      gSettings->GetCurrentLevel());
    }
    // 16. Shakes.
    mLevelManager->GetShakeValue(&mState.mShakeFreq, &mState.mShakeLength, &mState.mShakeSpill);
    // A frequency of 0 or less turns shakes off for the level. Otherwise the countdown starts at
    // the full value, for example 30 for a frequency of 30, so a level does not open with a shake
    // already due.
    mState.mShakeEnabled = mState.mShakeFreq > 0;
    mState.mShaking = false;
    mState.mEventAnimPlaying = false;
    mState.mShakeCountdown = mState.mShakeFreq;
    // 17.
    BuildStationList();
    // The reservations are set up from mEatingStations, so this must follow the rebuilding of the
    // station list.
    mLevelManager->SetupTableReservations(mEatingStations);
}

// Compares what the level wants with what the last one left. For AI types 2, 2 and 0 in a row, the
// first level creates the second waitress and shows her scoreboard, the second changes nothing,
// and the third deletes her and hides it. It runs first in InitForLevel so that the later loops
// over mYoz include her. The level manager must not be null.
void TGameData::SetupComputerOpponent(TXmlNode* globals) {
    bool opponent = mLevelManager->GetAIType() != 0;
    if (opponent && (!mYoz[1] || !mState.mHasComputerOpponent)) {
        mState.mHasComputerOpponent = true;
        if (!mYoz[1]) {
            mYoz[1] = new TYoz(globals, this, false, 1, true);
        }
        UIUtilities::EnableWindow("scoreboard1", true);
    } else if (mState.mHasComputerOpponent && !opponent) {
        mState.mHasComputerOpponent = false;
        delete mYoz[1];
        // The slot must go back to null: the loops over mYoz and the destructor would otherwise
        // use the deleted waitress.
        mYoz[1] = nullptr;
        UIUtilities::EnableWindow("scoreboard1", false);
    }
}

// Relies on InitForLevel having checked mRestaurant, which is used below without a test. It
// touches the level's clocks, counters and held objects only; staff and stations are reset later,
// once the new tables exist.
void TGameData::ResetLevelState() {
    mState.mStateTime = 0;
    if (gSettings) {
        gSettings->mGameClock.Reset();
    }
    mState.mClosingIdleTime = 0;
    // The level before this one ended; this one has not.
    mState.mLevelEnded = false;
    mState.mBenchPatienceFactor = 1.0f;
    mState.mOpponentStarted = false;
    mState.mBumpCooldown = 0;
    mState.mCacheClearTimer = 0;
    // The loop variable is a reference, so the assignment clears the array itself and not a copy.
    for (int32_t& count : mState.mPartyTypeCounts) {
        count = 0;
    }
    mState.mPlayTime = 0;
    TPlatform* platform = TPlatform::GetInstance();
    mState.mLevelStartStamp = platform ? platform->Timer() : 0;
    mState.mPausedTime = 0;
    mState.mPauseStamp = 0;
    // ClearLevelData deletes the parties and the old tables soon after this, so a held party or
    // tryout table kept from the last level would point at freed memory.
    mHeldParty = nullptr;
    mTryoutTable = nullptr;
    mState.mClosedSignPos = Location(TRestaurantSettings::kClosedSign);
    mState.mChairUpgrade = mRestaurant->GetChairUpgrade();
}

// The pointers are tested one by one because a default-constructed world has none of these
// objects. The dessert, snack, high-chair and mop stations are not reset here; they only get their
// enabled flag from EnableStationsFromLayout.
void TGameData::ResetStaffAndStations() {
    // A show's saved state belongs to the level before.
    if (mEntertainer) {
        mEntertainer->Reset();
        mEntertainer->ForgetSavedStates();
    }
    if (mBusBoy) {
        mBusBoy->Reset();
    }
    if (mDrinkServer) {
        mDrinkServer->Reset();
    }
    if (mDishCart) {
        mDishCart->Reset();
    }
    if (mBench) {
        mBench->Reset();
    }
    if (mHostess) {
        mHostess->Reset();
    }
    if (mPodium) {
        mPodium->Reset();
    }
    if (mDrinkStation) {
        mDrinkStation->Reset();
    }
    if (mFireplaceStation) {
        mFireplaceStation->Reset();
    }
    if (mFlowerStation) {
        mFlowerStation->Reset();
    }
    if (mPhoneStation) {
        mPhoneStation->Reset();
    }
    if (mChef) {
        mChef->Reset();
    }
    mTutorial.Reset();
}

// These four stations follow the level's flags alone. Those handled in EnableExtras also depend on
// the game mode and the number of players.
void TGameData::EnableStationsFromLayout() {
    TLevelManager& level = *mLevelManager;
    if (mDessertStation) {
        mDessertStation->mState.mEnabled = level.mHasDessertStation;
    }
    if (mSnackStation) {
        mSnackStation->mState.mEnabled = level.mHasSnackStation;
    }
    if (mHighChairStation) {
        mHighChairStation->mState.mEnabled = level.mHasHighChairStation;
    }
    if (mMopStation) {
        mMopStation->mState.mEnabled = level.mHasMopStation;
    }
}

// False in one case only: endless mode with a single player. Endless with two players and every
// other mode answer true.
bool TGameData::ExtrasAllowed(int gameMode, bool twoPlayers) {
    return gameMode != TSettings::kEndlessMode || twoPlayers;
}

void TGameData::EnableExtras() {
    bool extras = ExtrasAllowed(GameMode(), TwoPlayerGame());
    TLevelManager& level = *mLevelManager;
    if (mDrinkStation) {
        if (extras && level.mHasDrinkStation) {
            mDrinkStation->SwitchOn(mGlobals.mDrinkRefreshTime, mGlobals.mDrinkMood);
        } else {
            // Switching off clears just the flag. The refresh time and mood points stay as they
            // were, and SwitchOn passes them afresh when a later level has the station.
            mDrinkStation->mState.mEnabled = false;
        }
    }
    if (mFlowerStation) {
        TFlowerStation::TFlowerState& flowers = mFlowerStation->mState;
        flowers.mEnabled = extras && level.mHasFlowerStation;
        if (flowers.mEnabled) {
            // The station begins the level not ready, so flowers left ready at the end of the last
            // level cannot be carried over.
            flowers.mReady = false;
            flowers.mRefreshTime = mGlobals.mFlowerRefreshTime;
            flowers.mMoodPoints = mGlobals.mFlowerMood;
        }
    }
    if (mBench) {
        // This is the deciding call for the bench. The earlier one in InitForLevel only applied
        // the state it already had.
        mBench->Enable(extras && level.mHasBench, false);
    }
    // A helper the phone calls works 60 s in any case.
    if (mPhoneStation) {
        mPhoneStation->mState.mEnabled = extras && level.mHasPhoneStation;
        mPhoneStation->mState.mHelperDuration = TPhoneStation::kDefaultHelperSeconds;
    }
    if (mPodium) {
        mPodium->mState.mEnabled = extras && level.mHasPodium;
    }
    if (mFireplaceStation) {
        if (extras && level.mHasFireplace) {
            mFireplaceStation->SetupStation(mGlobals.mWarmthRefreshTime, mGlobals.mWarmthMood,
                                            mGlobals.mWarmthDuration, mGlobals.mWarmthReactDelay,
                                            mGlobals.mWarmthRange);
        } else {
            mFireplaceStation->mState.mEnabled = false;
        }
    }
}

// Clearing a level.

void TGameData::ClearLevelData() {
    // Joined tables go first, while the tables they were built from are still alive. The function
    // serves both InitForLevel and the destructor, and leaves the staff, the fixed stations and
    // the scripted ones in place.
    DestroyJoinedTables();
    for (TTable* table : mTables) {
        delete table;
    }
    mTables.clear();
    for (TBar* bar : mBars) {
        delete bar;
    }
    mBars.clear();
    for (auto it = mParties.rbegin(); it != mParties.rend(); ++it) {
        delete *it;
    }
    mParties.clear();
    // The line is only emptied: its parties are freed through mParties just above, and deleting
    // them here as well would free them twice.
    mLine.clear();
    for (auto it = mFoodStations.rbegin(); it != mFoodStations.rend(); ++it) {
        delete *it;
    }
    mFoodStations.clear();
    for (auto it = mInteractions.rbegin(); it != mInteractions.rend(); ++it) {
        delete *it;
    }
    mInteractions.clear();
}

// Destruction.

TGameData::~TGameData() {
    // Taking each entry by reference lets the loop null the array slot itself. Pointers are nulled
    // after each delete so that code reaching the world during the rest of the teardown finds null
    // and not a freed object.
    for (TAutoPilot*& pilot : mAutoPilot) {
        delete pilot;
        pilot = nullptr;
    }
    // The level's contents go while the staff, stations, level manager and scene still exist,
    // since parties and tables may refer to them.
    ClearLevelData();
    TTextGraphic::Destroy(mNoticeText);
    mNoticeText = nullptr;
    TTextGraphic::Destroy(mClosedText);
    mClosedText = nullptr;
    delete mDishCart;
    mDishCart = nullptr;
    // The people are deleted ahead of the things they borrow: the bus boy before the score
    // manager, the hostess before the podium, the drink server before the drink station. Keep that
    // order when adding members.
    for (TYoz*& yoz : mYoz) {
        delete yoz;
        yoz = nullptr;
    }
    delete mBusBoy;
    mBusBoy = nullptr;
    delete mEntertainer;
    mEntertainer = nullptr;
    delete mHostess;
    mHostess = nullptr;
    delete mDrinkServer;
    mDrinkServer = nullptr;
    delete mLevelManager;
    mLevelManager = nullptr;
    delete mTicketStation;
    mTicketStation = nullptr;
    delete mDessertStation;
    mDessertStation = nullptr;
    delete mDrinkStation;
    mDrinkStation = nullptr;
    delete mSnackStation;
    mSnackStation = nullptr;
    delete mFlowerStation;
    mFlowerStation = nullptr;
    delete mFireplaceStation;
    mFireplaceStation = nullptr;
    delete mHighChairStation;
    mHighChairStation = nullptr;
    delete mMopStation;
    mMopStation = nullptr;
    delete mBench;
    mBench = nullptr;
    delete mPhoneStation;
    mPhoneStation = nullptr;
    delete mPodium;
    mPodium = nullptr;
    delete mScoreManager;
    mScoreManager = nullptr;
    delete mOven;
    mOven = nullptr;
    delete mChef;
    mChef = nullptr;
    // The counter only points at what the world owns.
    delete mCounter;
    mCounter = nullptr;
    delete mRestaurant;
    mRestaurant = nullptr;
    for (TSimpleStation* station : mSimpleStations) {
        delete station;
    }
    mSimpleStations.clear();
    // These two lists are cleared without deleting anything, unlike mSimpleStations above, which
    // owns its entries.
    mStations.clear();
    mEatingStations.clear();
}
