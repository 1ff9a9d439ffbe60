// TSettings: the one profile of the process. It keeps the players with their options,
// progress, clothing and diners in the engine's preferences store, and holds the state of the
// game in progress that every game subsystem asks for: the game and level modes, the current
// restaurant and level, the interface and game clocks, the gameplay random generator and the
// usage metrics. gSettings (through TSettings::GetInstance) is the only way to reach it.
//
// Persistent values are keys of the store, addressed by key and user index (-1 the global
// slot); integers are decimal text. The profile never opens a file for its settings.
#pragma once

#include <list>
#include <map>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/clock.h"
#include "base/random.h"
#include "base/str.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "lua/lua_bind.h"

class TAnimatedSprite;
class TPrefs;
class TQzHiscores;

// The item and colour of one clothing slot.
class TClothingDescrip {
public:
    str mName;
    str mColor;
};

// A file under "downloads" as the player has seen it.
class TDownloadRecord {
public:
    bool mAnnounce = false;
    bool mNew = false;
};

// The seven clothing slots by number, as their keys name them.
extern char const* const gClothingSaveNames[7];
// The hiscore table ids: career, then endless easy, medium and hard.
extern char const* const GAMEMODE_SCORE_NAMES[4];

// True when every field of "w.x.y.z" is at or below the matching threshold, each field on
// its own. Missing fields repeat the last one given ("0" reads 0.0.0.0).
bool bIsOldVersion(str version, int a, int b, int c, int d);
// The local time as "%d.%m.%Y, %H.%M.%S".
str TimeStamp();

// The bindings of the script functions cut themselves off when the profile goes.
class TSettings : public TLuaBoundObject {
public:
    enum eGameMode { kCareerMode = 0, kEndlessMode = 1 };
    enum eLevelMode { kRegularLevels = 0, kExpertLevels = 1 };
    enum eHighScoreMode { kOnlineScores = 0, kAnonymousScores = 1, kLocalScores = 2 };

    static constexpr int kNumMetricEvents = 13;
    static constexpr int kNumActivities = 13;
    static constexpr int kNumLevels = 10;
    static constexpr int kNumClothingSlots = 7;

    static char const* const kMyDinerName;
    static char const* const kDefaultModelName;
    static char const* const kStoryModeUnlockStr;

    // Life of the one profile.
    static TSettings* CreateSettings();
    static TSettings* GetInstance();
    static void DeleteSettings();

    TSettings(TSettings const&) = delete;
    TSettings& operator=(TSettings const&) = delete;

    // Players.
    int GetNumUsers();
    int GetCurrentUser();
    void SetCurrentUser(int n, bool force);
    void CreateNewUser(str name);
    void DeleteUser(int n);
    void SetUserName(int n, str name);
    void ChangeCurrentUserName(str name);
    str GetCurrentUserName();
    str GetIndexedUserName(int n);
    str GetPlayerGUID();
    bool IsNameInUse(str name);
    bool QZUserAccount(int n);
    bool IsKorvanithNameInUse(str name);
    bool IsAnonymousNameInUse(str name);

    // Settings by key: the current player's, and the global settings document's.
    bool GetBoolSetting(str key, bool defaultValue);
    void SetBoolSetting(str key, bool value);
    str GetStrSetting(str key, str defaultValue);
    void SetStrSetting(str key, str value);
    str GetGlobalStrSetting(str key, str defaultValue);
    void SetGlobalStrSetting(str key, str value);
    int GetGlobalIntSetting(str key, int defaultValue);
    void SetGlobalIntSetting(str key, int value);
    bool GetGlobalBoolSetting(str key, bool defaultValue);
    void SetGlobalBoolSetting(str key, bool value);
    void SaveSettings();

    // Game state.
    void SetCurrentGameMode(int mode);
    int GetCurrentGameModeInt();
    void SetCurrentLevel(int n);
    int GetCurrentLevel();
    void SetCurrentRestaurantByName(str name);
    str GetCurrentRestaurantName();
    str GetCurrentRestaurantFolder();
    int GetLevelMode();
    void SetLevelMode(int mode);
    void SetOneOffLevelName(str file);
    void SetOneOffLevelDescription(str text);
    bool IsMPTutorialLevel();
    static void SetLevelInfoToOneOffLevel();
    static void SetDefaultGameSettings();
    void SetMultiplayer(str word);
    bool MultiPlayerGame(bool includeLevelTest);
    static bool MultiplayerEnabled();
    void SetMultiplayerLevelTestMode(bool on);
    int GetMultiplayerModeInt();
    str GetRestartScreen();
    void SetRestartScreen(str script);
    bool HasCheckedLoadGame();
    void CheckedLoadGame();
    str GetMainMenuScript();
    static bool CheatsEnabled();
    static bool IsFirstPeek();
    static bool IsMacintoshBuild();
    static unsigned NonLogicRandom();
    static str EncryptString(str text);
    void Update();

    // Progress and scores.
    int GetNumLevelsInRestaurant(str r);
    int GetLevelScore(str r, int n);
    int GetNumBeatLevels(str r);
    bool BeatRestaurant(str r);
    bool GotExpert(str r, int n);
    bool BeatRestaurantOnExpert(str r);
    bool BeatAnyRestaurantOnExpert();
    bool HasBeatGameOnExpert();
    int GetNumUnlockedLevels(str r);
    bool LevelUnlocked(str r, int n);
    bool RecordLevelScore(str r, int n, int score, bool expert);
    void BeatGame();
    bool HasBeatGame();
    int GetTotalBeatLevels();
    int GetTotalBeatLevelsForMode();
    int GetCareerScore(str r, int n);
    bool EnteredUnlockable(str name);
    void EnterUnlockable(str name);
    void GetLastCareerLevel(str& restaurant, int& level);
    str GetLastCareerRestaurant();
    void SetLastCareerLevel(str r, int n);
    void SetCareerChoice(int slot, int value);
    int GetCareerChoice(int slot);
    void SetHighScoreMode();
    bool IsAnonHighScoreMode();

    // Display and sound.
    bool IsFullScreen();
    bool ToggleFullScreen();
    void UpdateFullScreen();
    void ToggleSoundMute();
    void SetSoundForCurrentUser();
    void InitGameToSettings();

    // One-time flags.
    bool HasPlayedEndlessTutorial();
    void PlayedEndlessTutorial();
    bool ShowMPTutorial();
    void HideMPTutorial(bool hide);
    bool EnterUpgradeScreen();
    bool SetMultiplayerVisited();
    bool SetMyDinerVisited();
    bool HasCustomizedMPAvatar();
    void SetCustomizedMPAvatar();
    void SkipTutorial();

    // Model and clothing.
    bool UseMyWaiter();
    str GetModelName();
    void SetModelName(str name);
    void GetClothing(int slot, str* name, str* color, str defaultName, str defaultColor);
    void SetClothing(int slot, str name, str color, bool saveNow);
    void SetOpponentClothing(int slot, str name, str color);
    void GetOpponentClothing(int slot, str* name, str* color, str defaultName,
                             str defaultColor);
    void ClearOpponentClothing();
    void ClearNewClothing();

    // The player's diners.
    int GetNumMyDiners();
    void SetCurrentMyDiner(int n);
    int GetCurrentMyDinerIndex();
    void SetRandomMyDiner();
    void CreateMyDiner(str name);
    str GetMyDinerName();
    str GetMyDinerGUID();
    void ChangeMyDinerName(str name);
    str GetDefaultMyDinerName();
    bool IsDinerNameInUse(str name);
    void DeleteMyDiner();
    void RestorePreviousMyDiner();
    bool MyDinerChanged();
    void ClearMyDinerChanged();
    bool MyDinerInitialized();
    void InitializeMyDiner();
    void SetMyDinerSeatLevel(int level, bool saveNow);
    void SetMyDinerWallDecor(bool on, bool saveNow);
    void SetMyDinerLayout(int layout, bool saveNow);
    int GetMyDinerSeatLevel();
    bool GetMyDinerWallDecor();
    int GetMyDinerLayout();
    void SetMyDinerChoice(int n, str value, bool saveNow);
    str GetMyDinerChoice(int n, str defaultValue);
    bool IsUGCDiner();

    // Run-only settings, downloaded files, download requests.
    void SetSessionSetting(str key, str value);
    str GetSessionSetting(str key);
    void UpdateDownloadedFiles(bool markNew);
    bool IsNewFile(str name, bool tryExtensions);
    bool ShowDownloadedDialog(str folder);
    void ResetClientDownloadRequests();

    // Animated sprites that scripts play by name.
    void RegisterAnimation(str name, boost::shared_ptr<TAnimatedSprite> sprite);
    void PlayAnimation(str name, str animation);
    void ClearAllRegisteredAnimations();
    // Forgets every name under which this sprite is registered.
    void UnregisterAnimation(boost::shared_ptr<TAnimatedSprite> const& sprite);

    // Usage metrics.
    void RecordEventMetric(str event, str value);
    void UpdateSessionTime();
    void CurrentScreenMetric();
    void SetWindowNameMetric(str name);
    void ActivateHelpClock(bool on);
    void ActivateMovieClock(bool on);
    void ActivatePauseClock(bool on);
    void ActivateUpgradeClock(bool on);
    unsigned GetHelpClockTime();
    float GetScreenTime(str name);
    void MetricEvent(int n);
    void AddHarnessMetricToString(str name, str& line);
    void RecordAggregateMetrics();

    // Fields, in declaration order.
    TPrefs* mPrefs;
    TQzHiscores* mHiscores;
    TClock mInterfaceClock;
    TClock mGameClock;
    int mGameMode;
    int mHighScoreMode;
    int mLevelMode;
    str mOneOffLevelName;
    str mOneOffLevelDescription;
    str mCurrentRestaurant;
    int mCurrentLevel;
    TClock mHelpClock;
    TClock mPauseClock;
    TClock mUpgradeClock;
    TClock mSessionClock;
    TClock mPlayClock;
    TClock mMovieClock;
    int mMetricEvents[kNumMetricEvents];
    bool mTutorialSkipped[2];
    std::map<str, int> mHarnessMetrics;
    float mSessionPlayTime[kNumActivities];
    float mTotalPlayTime[kNumActivities];
    std::list<str> mNewClothing;
    unsigned mLastProgressTime;
    bool mCheckedLoadGame;
    bool mMultiplayer;
    TRandom mRandom;
    bool mReplaying;
    int mMultiplayerMode;
    bool mMultiplayerLevelTest;
    std::map<int, TClothingDescrip> mOpponentClothing;
    float mDrawScale;
    bool mUseOwnDiner;
    std::map<int, str> mPeerDinerChoices;
    int mPeerDinerLayout;
    int mPeerDinerSeatLevel;
    bool mPeerDinerWallDecor;
    int mMPCareerChoice;
    bool mCheatExpert;
    TXmlNode mMyDiners;
    TXmlNode* mCurrentDiner;
    TXmlNode mDownloadedDiner;
    TXmlNode* mPreviousDiner;
    std::map<str, TDownloadRecord> mDownloadedFiles;
    std::list<int> mDownloadRequests;
    str mRestartScreen;
    std::map<str, str> mSessionSettings;
    bool mHiscoreRequestPending;
    TFile mMetricsFile;
    str mCurrentScreen;
    std::map<str, unsigned> mScreenTimes;
    TClock mScreenClock;
    std::map<str, boost::shared_ptr<TAnimatedSprite>> mAnimations;

private:
    TSettings();
    ~TSettings();

    void RegisterScriptFunctions();
    void ModifyUsersForVersion();
    // The global settings document, parsed from "globalprefs".
    void ReadGlobalPrefs(TXmlNode* document);
    bool NameInUse(str name, int accounts);
    // A binary record of the current player into a zeroed buffer.
    void ReadRecord(str key, void* buffer, unsigned size);
    void ReadScores(str key, int* values);
    void WriteScores(str key, int const* values, bool save);
    // Every "diner" element of the document, in order.
    void GetDiners(std::vector<TXmlNode*>* diners);
    void SetMyDiners(bool saveNow);
    // Builds the keys of a clothing slot; false for a slot that does not exist.
    bool ClothingKeys(int slot, str* nameKey, str* colorKey);
    // The per-player one-time flag: true when it was 0, and it is 1 from then on.
    bool FirstVisit(char const* key);
    void OpenMetricsFile();
};

extern TSettings* gSettings;
