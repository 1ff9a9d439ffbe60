/*
 * Builds and tears down the one player profile and handles its players, keyed settings and current
 * game state. Values live in the store behind mPrefs under a key and a slot number, while the
 * mode, level and restaurant fields last only for the run. The constructor opens the store, drops
 * outdated players, then picks the startup player through SetCurrentUser, which also reloads that
 * player's diners and sound. Creating or deleting a player ends in the same call, so selection and
 * diners change together. Global settings take another path: they are attributes of one XML
 * document kept as text under a single key.
 */
#include "profile/settings.h"

#include <cstring>

#include "base/debug.h"
#include "base/encrypt.h"
#include "files/prefs.h"
#include "frontend/text_drop_button.h"
#include "graphics/animated_sprite.h"
#include "levels/downloads.h"
#include "levels/level_manager.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "online/hiscores.h"
#include "profile/settings_keys.h"

// Null until CreateSettings has finished and again after DeleteSettings, so GetInstance can return
// null.
TSettings* gSettings = nullptr;

char const* const TSettings::kMyDinerName = "mydiner";
char const* const TSettings::kDefaultModelName = "yoz";
char const* const TSettings::kStoryModeUnlockStr = "story";

namespace {

// Global keys.
char const* const kCurUser = "curuser";
// Holds the GUID of the last selected player, not a slot number, so the match at the next start
// does not depend on which slot the player then has.
char const* const kStartupUser = "startupuser";
char const* const kFirstPeekBuild = "firstpeekbuild";
// One key of the global slot that holds a whole XML document; the global getters and setters work
// on the attributes of its root element.
char const* const kGlobalPrefs = "globalprefs";
char const* const kGlobalRoot = "root";
// Used twice: as a key in each player's slot and as an attribute on the root of the global
// document. ModifyUsersForVersion checks the two against different thresholds.
char const* const kVersionKey = "version";

// Per-player keys.
char const* const kName = "name";
char const* const kPlayerGUID = "playerguid";
char const* const kQZUser = "qzuser";
char const* const kSoundLevel = "soundlevel";
char const* const kMusicLevel = "musiclevel";
char const* const kEnvironmentLevel = "environmentlevel";
char const* const kSoundOff = "soundoff";

char const* const kMainMenuSP = "scripts/mainmenu_sp.lua";
char const* const kMainMenuMP = "scripts/mainmenu_mp.lua";

// Which slots a name question counts: every other slot, those with an online account, or
// those without one.
enum { kAnyAccount = 0, kWithAccount = 1, kWithoutAccount = 2 };

}  // namespace

bool bIsOldVersion(str version, int a, int b, int c, int d) {
    int fields[4] = {0, 0, 0, 0};
    int count = 0;
    unsigned start = 0;
    while (count < 3) {
        int dot = version.find('.', 0, start);
        if (dot < 0) {
            break;
        }
        fields[count++] = version.substr(start, dot - static_cast<int>(start)).to_int();
        start = static_cast<unsigned>(dot) + 1;
    }
    fields[count] = version.substr(start).to_int();
    for (int i = count + 1; i < 4; ++i) {
        fields[i] = fields[count];
    }
    return fields[0] <= a && fields[1] <= b && fields[2] <= c && fields[3] <= d;
}

// Joins four words in hexadecimal. The mask keeps the low 32 bits where long is 64 bits wide, and
// %x does not pad with zeros, so the length of the result varies.
str qzFormatGUID() {
    long words[4] = {0, 0, 0, 0};
    if (TPlatform* platform = TPlatform::GetInstance()) {
        platform->GenerateGUID(words);
    }
    return str::getFormatted("%x%x%x%x", static_cast<unsigned>(words[0] & 0xFFFFFFFF),
                             static_cast<unsigned>(words[1] & 0xFFFFFFFF),
                             static_cast<unsigned>(words[2] & 0xFFFFFFFF),
                             static_cast<unsigned>(words[3] & 0xFFFFFFFF));
}

// Empty text leaves the document untouched: a fresh node stays without children, and callers then
// find no root or diners in it.
void qzParseStoredXml(TXmlNode* document, str const& text) {
    unsigned length = text.length();
    if (length == 0) {
        return;
    }
    // The text form of a document opens with the unnamed root's "<>", which the reader would
    // take for an element named ">" holding the first real element.
    char const* data = text.c_str();
    if (length >= 2 && data[0] == '<' && data[1] == '>') {
        data += 2;
        length -= 2;
    }
    document->ParseString(data, length);
}

// Any earlier profile is destroyed first, which saves its settings before the new one opens the
// store. gSettings is assigned after the constructor returns, so code called from the constructor
// gets null from GetInstance.
TSettings* TSettings::CreateSettings() {
    DeleteSettings();
    gSettings = new TSettings();
    return gSettings;
}

TSettings* TSettings::GetInstance() { return gSettings; }

void TSettings::DeleteSettings() {
    TSettings* settings = gSettings;
    if (!settings) {
        return;
    }
    // The pointer is cleared after the delete, so code that the destructor calls can still reach
    // the profile through gSettings.
    delete settings;
    gSettings = nullptr;
}

TSettings::TSettings()
    : mPrefs(nullptr),
      mHiscores(nullptr),
      mGameMode(kCareerMode),
      mHighScoreMode(kOnlineScores),
      mLevelMode(kRegularLevels),
      mCurrentLevel(0),
      mLastProgressTime(0),
      mCheckedLoadGame(false),
      mMultiplayer(false),
      mReplaying(false),
      mMultiplayerMode(0),
      mMultiplayerLevelTest(false),
      mDrawScale(1.0f),
      mUseOwnDiner(true),
      mPeerDinerLayout(0),
      mPeerDinerSeatLevel(0),
      mPeerDinerWallDecor(false),
      mMPCareerChoice(0),
      mCheatExpert(false),
      mCurrentDiner(nullptr),
      mPreviousDiner(nullptr),
      mHiscoreRequestPending(false) {
    mTutorialSkipped[0] = mTutorialSkipped[1] = false;
    mRestartScreen = GetMainMenuScript();
    for (int i = 0; i < kNumMetricEvents; ++i) {
        mMetricEvents[i] = 0;
    }
    for (int i = 0; i < kNumActivities; ++i) {
        mSessionPlayTime[i] = 0.0f;
        mTotalPlayTime[i] = 0.0f;
    }
    RegisterScriptFunctions();
    if (CheatsEnabled()) {
        ScanForResources(false, true);
    }

    // Both objects must exist before ModifyUsersForVersion: it reads the store at once and may
    // call SetCurrentUser, which uses mHiscores for a real player.
    mPrefs = new TPrefs(true);
    mHiscores = new TQzHiscores(!IsFirstPeek());
    ModifyUsersForVersion();
    mGameMode = kCareerMode;
    SetHighScoreMode();

    // Read before the SetCurrentUser call below, which overwrites this key.
    str startup = mPrefs->GetStr(kStartupUser, "", -1);
    int selected = -1;
    if (startup.length() != 0) {
        int users = GetNumUsers();
        for (int n = 0; n < users; ++n) {
            if (mPrefs->GetStr(kPlayerGUID, "", n) == startup) {
                selected = n;
                break;
            }
        }
    }
    // Forced, so that sound, hiscore name and diners are set up even when the stored current slot
    // is already the right one. With no GUID match this selects nobody, and the next step falls
    // back to slot 0 if there are players.
    SetCurrentUser(selected, true);
    if (GetCurrentUser() < 0 && GetNumUsers() > 0) {
        SetCurrentUser(0, true);
    }

    // The first match wins: local scores come before anonymous ones, and online scores are used
    // when none of these options is on.
    if (TPlatform::IsEnabled(TPlatform::kHiscoreLocalOnly) ||
        TPlatform::IsEnabled(TPlatform::kFirstPeek)) {
        mHighScoreMode = kLocalScores;
    } else if (TPlatform::IsEnabled(TPlatform::kHiscoreAnonymous)) {
        mHighScoreMode = kAnonymousScores;
    } else {
        mHighScoreMode = kOnlineScores;
    }
    mTutorialSkipped[0] = mTutorialSkipped[1] = false;

    // Play totals carried over from earlier runs. The indices 0, 4 and 3 must match those the
    // destructor writes back under the same keys.
    int totalPlay = GetGlobalIntSetting("totalplay", 0);
    mTotalPlayTime[0] = static_cast<float>(GetGlobalIntSetting("totalstory", 0));
    mTotalPlayTime[4] = static_cast<float>(GetGlobalIntSetting("totalsecret", 0));
    mTotalPlayTime[3] = static_cast<float>(GetGlobalIntSetting("totalendless", 0));

    mSessionClock.Reset();
    mSessionClock.Start();
    // A clock's first start begins at 0, so the stored total is set once it runs.
    mPlayClock.Reset();
    mPlayClock.Start();
    mPlayClock.SetTime(static_cast<unsigned>(totalPlay));
    mInterfaceClock.Start();

    if (IsFirstPeek()) {
        OpenMetricsFile();
    }
    if (TPlatform* platform = TPlatform::GetInstance()) {
        mRandom.Seed(platform->Rand());
    }
}

TSettings::~TSettings() {
    // The totals are written back only while the metrics file is open; otherwise the stored ones
    // stay as they were. This has to come before SavePrefs and the delete of mPrefs, since the
    // setters go through the store.
    if (mMetricsFile.IsValid()) {
        RecordAggregateMetrics();
        mMetricsFile.Close();
        SetGlobalIntSetting("totalplay", static_cast<int>(mPlayClock.GetTime()));
        SetGlobalIntSetting("totalstory", static_cast<int>(mTotalPlayTime[0]));
        SetGlobalIntSetting("totalsecret", static_cast<int>(mTotalPlayTime[4]));
        SetGlobalIntSetting("totalendless", static_cast<int>(mTotalPlayTime[3]));
    }
    // Several setters leave their writes to a later save; the last one is now.
    mPrefs->SavePrefs();
    delete mPrefs;
    mPrefs = nullptr;
    delete mHiscores;
    mHiscores = nullptr;
    mCurrentDiner = nullptr;
    mPreviousDiner = nullptr;
}

// Players.

int TSettings::GetNumUsers() { return static_cast<int>(mPrefs->GetNumUsers()); }

// -1 means nobody, which is also the number of the global slot. While nobody is selected, the
// per-player getters and setters that pass this value on therefore address the global slot.
int TSettings::GetCurrentUser() { return mPrefs->GetInt(kCurUser, -1, -1); }

// Selects a player and reloads what depends on the selection. A number out of range changes
// nothing, while -1 is allowed and selects nobody.
void TSettings::SetCurrentUser(int n, bool force) {
    // -1 is nobody; no slot holds a lower number.
    if (n >= GetNumUsers() || n < -1) {
        WriteDbg("SetCurrentUser: there is no player %d", n);
        return;
    }
    // The force flag matters when the number stays the same but the player behind it does not, as
    // can happen after a deletion.
    if (n != GetCurrentUser() || force) {
        mPrefs->SetInt(kCurUser, n, -1, true);
        if (n >= 0) {
            mHiscores->SetProperty(TQzHiscores::kUserName, GetCurrentUserName());
            SetSoundForCurrentUser();
        }
        mCheckedLoadGame = false;
    }
    // Cleared first, so that selecting nobody leaves no startup player; a real player's GUID then
    // replaces the empty text.
    mPrefs->SetStr(kStartupUser, "", -1, true);
    if (GetCurrentUser() >= 0) {
        mPrefs->SetStr(kStartupUser, GetPlayerGUID(), -1, true);
    }

    // The diner pointers are reset along with the document, so none is left pointing at a node of
    // the former player's diners. This part also runs when the selection did not change.
    mMyDiners.Clear();
    mCurrentDiner = nullptr;
    mPreviousDiner = nullptr;
    qzParseStoredXml(&mMyDiners, mPrefs->GetStr(kMyDinersHolder, "", n));
    std::vector<TXmlNode*> diners;
    GetDiners(&diners);
    if (!diners.empty()) {
        // The remainder keeps the index within the list: with 3 diners, a draw of 7 picks index 1.
        // The empty case is split off because a remainder by 0 is undefined.
        SetCurrentMyDiner(static_cast<int>(NonLogicRandom() % diners.size()));
    } else {
        SetCurrentMyDiner(-1);
    }
}

// Appends a player: slots run from 0, so the present count is the new number. The slot has to be
// filled before SetCurrentUser, which rejects a number not below the count and copies the player's
// GUID into the startup key.
void TSettings::CreateNewUser(str name) {
    int n = GetNumUsers();
    int current = GetCurrentUser();
    mPrefs->SetStr(kName, name, n, false);
    mPrefs->SetStr(kVersionKey, TPlatform::GetConfig(TPlatform::kGameVersion, ""), n, false);
    struct {
        char const* key;
        int fallback;
    } const sounds[] = {{kSoundLevel, 750}, {kMusicLevel, 750}, {kEnvironmentLevel, 500},
                        {kSoundOff, 0}};
    // The new player inherits the sound options of the current one. The fallbacks serve when
    // nobody is selected or the current player lacks the key.
    for (auto const& sound : sounds) {
        int value = current >= 0 ? mPrefs->GetInt(sound.key, sound.fallback, current)
                                 : sound.fallback;
        mPrefs->SetInt(sound.key, value, n, false);
    }
    mPrefs->SetStr(kPlayerGUID, qzFormatGUID(), n, false);
    SetCurrentUser(n, true);
    mCheckedLoadGame = false;
}

// Removes a player together with the picture files named after the diners' GUIDs and the player's
// own. The files go first, because those GUIDs are stored in the slot that is about to be deleted.
void TSettings::DeleteUser(int n) {
    // Any other index would read the global slot's diners or remove nothing and still move
    // the selection.
    if (n < 0 || n >= GetNumUsers()) {
        WriteDbg("DeleteUser: there is no player %d", n);
        return;
    }
    TXmlNode diners;
    qzParseStoredXml(&diners, mPrefs->GetStr(kMyDinersHolder, "", n));
    str childName;
    TXmlNode* child;
    diners.ResetChildren();
    while (diners.GetNextChild(&childName, &child)) {
        if (childName == kMyDinerNode) {
            str picture = "user:" + child->GetAttribute("guid") + ".jpg";
            if (TFile::Exists(picture)) {
                TFile::DeleteFile(picture);
            }
        }
    }
    str guid = mPrefs->GetStr(kPlayerGUID, "", n);
    for (char const* extension : {".png", ".jpg"}) {
        str picture = "user:" + guid + extension;
        if (TFile::Exists(picture)) {
            TFile::DeleteFile(picture);
        }
    }
    SetCurrentMyDiner(-1);
    mPrefs->DeleteUser(static_cast<unsigned>(n));
    // Moves to the player before the deleted one, or to the last when slot 0 went. Deleting 2 of 3
    // players selects 1; deleting 0 of 3 leaves two and selects 1; deleting the only player gives
    // -1, nobody.
    int next = n - 1;
    if (next < 0) {
        next = GetNumUsers() - 1;
    }
    SetCurrentUser(next, true);
}

void TSettings::SetUserName(int n, str name) { mPrefs->SetStr(kName, name, n, true); }

void TSettings::ChangeCurrentUserName(str name) {
    mPrefs->SetStr(kName, name, GetCurrentUser(), true);
}

str TSettings::GetCurrentUserName() { return mPrefs->GetStr(kName, "", GetCurrentUser()); }

str TSettings::GetIndexedUserName(int n) { return mPrefs->GetStr(kName, "", n); }

str TSettings::GetPlayerGUID() { return mPrefs->GetStr(kPlayerGUID, "", GetCurrentUser()); }

bool TSettings::NameInUse(str name, int accounts) {
    int current = GetCurrentUser();
    int users = GetNumUsers();
    for (int n = 0; n < users; ++n) {
        // The current player is skipped, so keeping one's own name does not count as a clash.
        if (n == current) {
            continue;
        }
        if (accounts == kWithAccount && !QZUserAccount(n)) {
            continue;
        }
        if (accounts == kWithoutAccount && QZUserAccount(n)) {
            continue;
        }
        if (mPrefs->GetStr(kName, "", n) == name) {
            return true;
        }
    }
    return false;
}

bool TSettings::IsNameInUse(str name) { return NameInUse(name, kAnyAccount); }

// A player counts as having an online account when the "qzuser" text is not empty.
bool TSettings::QZUserAccount(int n) { return mPrefs->GetStr(kQZUser, "", n).length() != 0; }

bool TSettings::IsKorvanithNameInUse(str name) { return NameInUse(name, kWithAccount); }

bool TSettings::IsAnonymousNameInUse(str name) { return NameInUse(name, kWithoutAccount); }

// Removes players and global settings that this build does not keep: all of them when the store
// was last used by the other kind of build, otherwise those with an old version. It runs before
// the constructor selects the startup player.
void TSettings::ModifyUsersForVersion() {
    // Asked before the save below, which clears it.
    bool damaged = mPrefs->WasDamaged();
    bool firstPeek = IsFirstPeek();
    // A store without the flag reads 0 and so counts as one from a build that is not first peek.
    // The flag is updated right away, so the change is seen once.
    bool kindChanged = (mPrefs->GetInt(kFirstPeekBuild, 0, -1) == 1) != firstPeek;
    mPrefs->SetInt(kFirstPeekBuild, firstPeek ? 1 : 0, -1, true);

    int last = GetNumUsers() - 1;
    // Goes from the last slot down, so that a deletion does not disturb the numbers still to be
    // visited.
    for (int slot = last; slot >= 0; --slot) {
        // "version" is read late: the last slot of a cut store can lack it though its player
        // is current. It is no old player, so it keeps its progress.
        if (!kindChanged && damaged && slot == last &&
            mPrefs->GetBinary(kVersionKey, nullptr, 0, slot) == -1) {
            str build = TPlatform::GetConfig(TPlatform::kGameVersion, "");
            WriteDbg("Player %s lost its version to the damaged store: kept as %s",
                     mPrefs->GetStr(kName, "", slot).c_str(), build.c_str());
            mPrefs->SetStr(kVersionKey, build, slot, true);
            continue;
        }
        // A player without a version reads as "0", which is old, and is removed unless the damage
        // case above applied.
        str version = mPrefs->GetStr(kVersionKey, "0", slot);
        if (kindChanged || bIsOldVersion(version, 1, 1, 0, 389)) {
            // The selection moves off the slot before it is deleted; for slot 0 this gives -1,
            // nobody.
            if (slot == GetCurrentUser()) {
                SetCurrentUser(slot - 1, true);
            }
            mPrefs->DeleteUser(static_cast<unsigned>(slot));
        }
    }

    TXmlNode document;
    ReadGlobalPrefs(&document);
    if (TXmlNode* root = document.GetChild(kGlobalRoot)) {
        if (kindChanged || bIsOldVersion(root->GetAttribute(kVersionKey), 1, 1, 0, 190)) {
            mPrefs->SetStr(kGlobalPrefs, "", -1, true);
        }
    }
}

// Settings by key.

bool TSettings::GetBoolSetting(str key, bool defaultValue) {
    return mPrefs->GetInt(key, defaultValue ? 1 : 0, GetCurrentUser()) != 0;
}

// Changes the value without saving at once, unlike SetStrSetting; SaveSettings or the destructor
// writes it out.
void TSettings::SetBoolSetting(str key, bool value) {
    mPrefs->SetInt(key, value ? 1 : 0, GetCurrentUser(), false);
}

str TSettings::GetStrSetting(str key, str defaultValue) {
    return mPrefs->GetStr(key, defaultValue, GetCurrentUser());
}

void TSettings::SetStrSetting(str key, str value) {
    mPrefs->SetStr(key, value, GetCurrentUser(), true);
}

void TSettings::ReadGlobalPrefs(TXmlNode* document) {
    qzParseStoredXml(document, mPrefs->GetStr(kGlobalPrefs, "", -1));
}

// An attribute that is missing and one that is empty both give the default, so storing an empty
// text acts as a reset.
str TSettings::GetGlobalStrSetting(str key, str defaultValue) {
    TXmlNode document;
    ReadGlobalPrefs(&document);
    TXmlNode* root = document.GetChild(kGlobalRoot);
    if (!root) {
        return defaultValue;
    }
    // The text pointer of a str can be null, so it is replaced by an empty literal before it
    // reaches the XML call.
    str value = root->GetAttribute(key.c_str() ? key.c_str() : "");
    return value.length() == 0 ? defaultValue : value;
}

// Parses the whole document, changes one attribute and stores the text again with a save, so many
// calls in a row repeat all that work.
void TSettings::SetGlobalStrSetting(str key, str value) {
    TXmlNode document;
    ReadGlobalPrefs(&document);
    TXmlNode* root = document.GetChild(kGlobalRoot);
    if (!root) {
        root = document.CreateChild(kGlobalRoot);
        // Stamped only when the root is created; later writes keep it. The version that
        // ModifyUsersForVersion checks is thus that of the build that started the document.
        root->SetAttribute(kVersionKey,
                           TPlatform::GetConfig(TPlatform::kGameVersion, "").c_str());
    }
    root->SetAttribute(key.c_str() ? key.c_str() : "", value.c_str() ? value.c_str() : "");
    mPrefs->SetStr(kGlobalPrefs, document.AsString(), -1, true);
}

// The default passes through text too, so a missing key and a stored number take the same route
// back to an integer.
int TSettings::GetGlobalIntSetting(str key, int defaultValue) {
    return GetGlobalStrSetting(key, str::getFormatted("%d", defaultValue)).to_int();
}

void TSettings::SetGlobalIntSetting(str key, int value) {
    SetGlobalStrSetting(key, str::getFormatted("%d", value));
}

bool TSettings::GetGlobalBoolSetting(str key, bool defaultValue) {
    // Only a stored 1 is true, whereas GetBoolSetting takes any value other than 0.
    return GetGlobalIntSetting(key, defaultValue ? 1 : 0) == 1;
}

void TSettings::SetGlobalBoolSetting(str key, bool value) {
    SetGlobalIntSetting(key, value ? 1 : 0);
}

void TSettings::SaveSettings() { mPrefs->SavePrefs(); }

// Game state.

void TSettings::SetCurrentGameMode(int mode) {
    // A mode above kEndlessMode is ignored, and the present mode and score mode stay.
    if (mode > kEndlessMode) {
        return;
    }
    mGameMode = mode;
    SetHighScoreMode();
}

int TSettings::GetCurrentGameModeInt() { return mGameMode; }

// The field is stored before SetHighScoreMode is called, so the score mode is set again with the
// new level in place; the mode and restaurant setters keep the same order.
void TSettings::SetCurrentLevel(int n) {
    mCurrentLevel = n;
    SetHighScoreMode();
}

int TSettings::GetCurrentLevel() { return mCurrentLevel; }

void TSettings::SetCurrentRestaurantByName(str name) {
    mCurrentRestaurant = name;
    SetHighScoreMode();
}

str TSettings::GetCurrentRestaurantName() { return mCurrentRestaurant; }

// The result ends in a slash, ready for a file name to be added; a restaurant that is not found
// gives an empty text instead.
str TSettings::GetCurrentRestaurantFolder() {
    TRestaurantSetup* entry = TRestaurantInfo::GetInstance()->GetRestaurant(mCurrentRestaurant);
    return entry ? entry->mFolder + "/" : str("");
}

int TSettings::GetLevelMode() { return mLevelMode; }

void TSettings::SetLevelMode(int mode) { mLevelMode = mode; }

void TSettings::SetOneOffLevelName(str file) { mOneOffLevelName = file; }

void TSettings::SetOneOffLevelDescription(str text) { mOneOffLevelDescription = text; }

bool TSettings::IsMPTutorialLevel() { return mOneOffLevelName.find("/tutorial.xml") >= 0; }

void TSettings::SetLevelInfoToOneOffLevel() {
    // The manager is built and dropped at once, so whatever this call does happens in its
    // constructor and destructor.
    TLevelManager manager(TLevelManager::kCareer);
    (void)manager;
}

// Returns to a single-player career game at level 0 of the tutorial restaurant with regular
// levels. Being static, it checks for the profile itself and does nothing without one.
void TSettings::SetDefaultGameSettings() {
    TSettings* settings = gSettings;
    if (!settings) {
        return;
    }
    settings->SetMultiplayer("single");
    settings->SetCurrentRestaurantByName(
        TRestaurantInfo::GetInstance()->GetTutorialRestaurantName());
    settings->SetCurrentLevel(0);
    settings->SetCurrentGameMode(kCareerMode);
    settings->SetLevelMode(kRegularLevels);
    settings->SetMultiplayerLevelTestMode(false);
}

// Any word other than "single" and "multi" leaves the mode as it is.
void TSettings::SetMultiplayer(str word) {
    if (word == "single") {
        mMultiplayer = false;
    } else if (word == "multi") {
        mMultiplayer = true;
    }
}

// With includeLevelTest set, a multiplayer level test counts as a multiplayer game too.
bool TSettings::MultiPlayerGame(bool includeLevelTest) {
    return includeLevelTest ? (mMultiplayer || mMultiplayerLevelTest) : mMultiplayer;
}

// Fixed at false, so GetMainMenuScript picks the single-player menu, and the constructor takes
// that as the restart screen.
bool TSettings::MultiplayerEnabled() { return false; }

void TSettings::SetMultiplayerLevelTestMode(bool on) { mMultiplayerLevelTest = on; }

int TSettings::GetMultiplayerModeInt() { return mMultiplayerMode; }

str TSettings::GetRestartScreen() { return mRestartScreen; }

void TSettings::SetRestartScreen(str script) { mRestartScreen = script; }

bool TSettings::HasCheckedLoadGame() { return mCheckedLoadGame; }

void TSettings::CheckedLoadGame() { mCheckedLoadGame = true; }

str TSettings::GetMainMenuScript() { return MultiplayerEnabled() ? kMainMenuMP : kMainMenuSP; }

bool TSettings::CheatsEnabled() { return TPlatform::IsEnabled(TPlatform::kCheatMode); }

bool TSettings::IsFirstPeek() { return TPlatform::IsEnabled(TPlatform::kFirstPeek); }

bool TSettings::IsMacintoshBuild() { return true; }

// Draws from the platform and not from mRandom, so choices such as the random diner do not shift
// the gameplay sequence. Without a platform it gives 0, which picks the first entry.
unsigned TSettings::NonLogicRandom() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->Rand() : 0;
}

str TSettings::EncryptString(str text) {
    TEncrypt cipher(TPlatform::GetConfig(TPlatform::kEncryptionKey, ""));
    return cipher.EncryptStr(text);
}

// Polls a pending hiscore request and returns at once when there is none.
void TSettings::Update() {
    if (!mHiscoreRequestPending) {
        return;
    }
    char message[64];
    bool flag = false;
    // Status 1 keeps the request pending for the next call; any other status ends the polling. The
    // message and flag are needed for the call but are not used afterwards.
    if (mHiscores->GetServerRequestStatus(message, sizeof(message), &flag) != 1) {
        mHiscoreRequestPending = false;
    }
}
