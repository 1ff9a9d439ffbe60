// TGame ("GameWindow"): the window in which the levels are played. The screen scripts open it
// inside a modal window of its own, "scripts/game.lua"; from then on it owns the level's world,
// runs the level through numbered game states one frame step every 16 ms, opens the level
// intro and the between-level screens, pauses and resumes, restarts or moves on with fades,
// and ends the game when its modal is closed. It also offers the game's Lua globals to the
// screen scripts, bound so that a call after the window is gone does nothing.
//
// TPauseListener pauses the game when the application is deactivated (message 1000), unless
// another modal window already stands above the game's.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

#include "base/str.h"
#include "files/xml_node.h"
#include "levels/upgrades.h"
#include "lua/lua_bind.h"
#include "play/event_manager.h"
#include "stations/reservation.h"
#include "ui/message.h"
#include "ui/window.h"

class TEatingStation;
class TGameData;
class TJoinedTable;
class TParty;
class TGame;
class TLevelManager;
class TModalWindow;
class TScreenFade;
class TSound;
class TTextGraphic;
class TTexture;
class TWindowStyle;
class TYoz;

TWindow* TGameDynamicCreate();

class TPauseListener : public TMessageListener {
public:
    static int const kDeactivatedMessage = 1000;

    explicit TPauseListener(TGame* game) : mGame(game) {}
    bool OnMessage(TMessage* message) override;

    TGame* mGame;  // not owned
};

class TGame : public TWindow, public TLuaBoundObject {
public:
    // The game states (the world's mGameState); 7 to 9 are unused.
    enum EGameState {
        kStateStart = 0,
        kStatePlay = 1,
        kStateFadeOut = 2,
        kStateFadeIn = 3,
        kStateCareerChoicesIn = 4,
        kStateCareerChoicesOpen = 5,
        kStateIntroDue = 6,
        kStateIntroOpen = 10,
        kStateIntroOut = 11,
        kStateLevelOverOpen = 12,
        kStateConnect = 13,
        kStateWaitForPeer = 14,
        kStateGameOverText = 15,
        kNumGameStates = 16,
    };

    static unsigned const kFrameStepMs = 16;
    // Online play advances in steps of this many milliseconds.
    static unsigned const kOnlineStepMs = 32;
    // Posted by the quit path of the screen scripts: the game was left before its end.
    static int const kQuitGameMessage = 1001;
    // End kinds of the end-of-game metric.
    static int const kEndWon = 0;
    static int const kEndLost = 1;
    static int const kEndQuit = 2;
    static int const kEndDraw = -1;
    static int const kEndPartnerLeft = 3;
    // Online play: a snapshot every period; the developer ping; a heartbeat after this long
    // without a send.
    static unsigned const kSnapshotPeriodMs = 480;
    static unsigned const kPingPeriodMs = 1920;
    static unsigned const kHeartbeatMs = 320;

    // Fade levels (0 clear, 1 black) and their lengths in seconds.
    static constexpr float kHalfDim = 0.5f;
    static constexpr float kFadeOutSeconds = 1.0f;
    static constexpr float kFadeInSeconds = 1.0f;
    static constexpr float kRestartFadeInSeconds = 0.5f;
    static constexpr float kIntroOutSeconds = 0.5f;
    static constexpr float kCareerChoicesInSeconds = 0.5f;
    static constexpr float kGameOverTextSeconds = 4.0f;
    // The game-over darkening: min(kHalfDim, t / kGameOverDivisor).
    static constexpr float kGameOverDivisor = 8.0f;

    // The names the level flow and the quit path look for.
    static char const* const kGameModalName;    // "scripts/game.lua"
    static char const* const kGameWindowName;   // "maingamewindow"
    static char const* const kPauseScript;      // "scripts/pause.lua"
    static char const* const kIntroScript;      // "scripts/levelintro.lua"
    static char const* const kMPIntroScript;    // "scripts/mplevelintro.lua"
    static char const* const kCareerChoicesScript;  // "scripts/careerchoices.lua"
    static char const* const kLevelOverScript;      // "scripts/levelover.lua"
    static char const* const kMPLevelOverScript;    // "scripts/mplevelover.lua"

    TGame();
    ~TGame() override;

    static int ClassId();
    char const* GetTypeName() override { return "TGame"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;

    // Window operations.
    void PostChildrenInit(TWindowStyle& style) override;
    // The restaurant floor; the drawing of a level comes with the scene drawing.
    void Draw() override;
    bool OnMessage(TMessage* message) override;
    // One frame step; always true, so the animation keeps running.
    bool OnTaskAnimate() override;

    // Level flow.
    void CreateGameData();
    void SetupLevel();
    void SetupGameMode();
    void StartLevelFlow();
    void UpdateLevelIntroOut(float dt);
    void StartGamePlay();
    void UpdateFadeOut(float dt);
    void UpdateFadeIn(float dt);
    void EnterGameOverText();
    void UpdateGameOverText(float dt);
    void EnterGameOver();
    // The two-player result from the level's gains: the multiplayer object is told the
    // winner's id (0 for a draw); answers the metric's end kind (won, lost or draw).
    int DecideTwoPlayerResult();
    void RestartLevel();
    void GoToNextLevel();
    void DoSkipTutorial();
    void PauseGame(bool pause);
    void QuitGame(bool record);
    void LoadGameAssets();
    void ReleaseGameAssets();

    // The level intro.
    void DoLevelIntro();
    str GetIntroGoal();
    str GetIntroExpert();

    // Between levels.
    void UpdateCareerChoicesIn(float dt);
    void SetupUpgradeScreen();
    // The level's next table layout: the new table stands, is walked around and answers
    // clicks at once.
    void TableUpgrade();
    void EnableUpgradeWindow(bool on);

    // Play: one step of the level, its progress, the goals and the upgrade hooks.
    int UpdatePlay(float dt, unsigned int ms);
    void AdvanceGameState(float dt);
    bool ReachedLevelGoal();
    bool ReachedLevelExpert();
    void StartWave(int count);
    void DoStartDirty();
    void EnableOven(float cookTime);
    void EnableBench(float value, bool luxury);
    void EnableDrinkStation(float refreshTime, int moodPoints);
    void EnableStereo(int kind, float interval);
    void EnablePodium(float chargeTime, float activeTime, float delayTime, int moodBoost,
                      int partiesToBoost);
    void EnableMaitreD(float factor);

    // Input on the restaurant floor: it only queues events, except what a drag shows.
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnKeyDown(char key, unsigned int modifiers) override;
    bool CheckStationClicks(TPoint const& point);
    TJoinedTable* TryToMergeTables(TParty* party, TEatingStation* table);
    void ValidatePickedUpParties();
    void DeleteGoneParties();
    // Queues an event of the local player stamped at time, with the next event number.
    void QueueEvent(uint32_t type, uint32_t time, uint16_t station, uint16_t party,
                    uint8_t detail, uint8_t seat);
    // A button of the phone's dialog: the call of that helper becomes a station click on the
    // phone, due like any click; nothing outside a running level.
    void QueuePhoneCall(int helper);

    // Level over and the level's statistics.
    void EnterLevelOver();
    void EnableCareerChoices();
    void RecordPartyType(str typeName);
    static str CreateMedalsStr();
    bool LogScore();
    void SetupLevelOverStats(TWindow* screen, bool won, bool gameOver, bool newHighScore,
                             int money, bool unlockedNewExpert);
    void RecordEndOfGameMetric(int endKind);
    // The angry-party counter of a customer type name (first keyword match), or -1.
    static int PartyTypeCounter(str typeName);
    // A one-off level file's name without its folder and extension, as the "mplevel_" keys
    // name it: everything up to the first "/" at or after position 4 goes, then the last
    // four characters. A name without such a "/" or too short to lose four keeps that part.
    static str OneOffLevelKeyName(str file);
    // A name as a metric line may quote it: without double quotes and control characters.
    static str MetricName(str name);

    // Stars (lives).
    bool UseStars();
    void SetupStars(bool reset);

    // Two players: the commands between the two game windows, the connection before play
    // (state 13), the wait for a partner who fell behind (state 14), the rematch and the
    // texts of the two-player screens.
    void SendGameMessage(str message);
    void DoGameMessage(str message, int sender);
    // Whether the message begins with the command.
    static bool CmdTest(str message, str command);
    void StartMultiplayerConnect();
    void UpdateConnectMultiplayer(float dt);
    void LeaveMultiplayerConnect();
    void StartWaitForLag();
    void UpdateWaitForLag(float dt);
    void LeaveWaitForLag();
    // The partner's last reported time lies so far behind the clock that play must wait.
    bool LaggingPeer();
    void RequestRematch();
    void CancelRematch();
    void AcceptRematch(bool accept);
    void DoRematch();
    void TriggerChatPing();
    str GetMPDoneText();
    str GetMPScoreText();
    // A partner's text as a debug line may quote it: at most kQuotedTextBytes, control bytes
    // and backslashes as \xNN.
    static str QuotedPeerText(str text);
    static constexpr unsigned kQuotedTextBytes = 200;
    // The end of a running online game whose partner is gone ("gamewillexit", every window
    // closed); with the metric when the partner left, without it when a rollback failed.
    void EndGameAsPartnerLeft(bool recordMetric);

    // Drawing and the HUD.
    void DrawBackgroundItems();
    void DrawTables();
    void StartShake();
    float FlashlightAlpha();
    void DrawUI();
    void DrawPostUI();
    void UpdateUI(float dt);
    void SetUINames(bool clear);
    str GetUserName(bool opponent);
    str GetUserNamePlayerNumber(int player);

    // Questions.
    int GetMyPlayerNum();
    int GetGameMinutes();
    int GetGameSeconds();
    TYoz* GetYoz();
    TLevelManager* GetLevelManager();
    bool TableUpgradeAvailable();
    TScreenFade* GetScreenFade() const { return mScreenFade; }
    TGameData* GetGameData() const { return mGameData; }

    // Live game windows; the Lua global "IsGameStillOpen".
    static bool IsGameStillOpen();
    static int mGameObjectsCreated;

    // The texts the end of a restaurant runs in the window script. Every value is written as
    // a Lua string literal, so a name or folder cannot change the statements.
    static str OutroText(str moviePath, str restaurantName);
    static str MapText(str moviePath);
    static str EndOfRestaurantText();

    // Members, in order.
    TGameData* mGameData;  // owned
    TEventManager mEventManager;
    TXmlNode mGlobalConfig;
    TUpgrades mUpgrades;
    boost::shared_ptr<TSound> mWalkOutSound;
    boost::shared_ptr<TSound> mUpgradeFlashSound;
    boost::shared_ptr<TSound> mClosingTimeSound;
    boost::shared_ptr<TSound> mShakeSound;
    TScreenFade* mScreenFade;  // the child "screenfade", not owned
    TPauseListener* mPauseListener;  // owned; lent to the window manager
    boost::shared_ptr<TTexture> mNoiseRing;
    boost::shared_ptr<TTexture> mFlashlight;
    boost::shared_ptr<TTexture> mFlashlightFill;
    TReservation mReservation;
    uint32_t mStepRemainder;
    int mConnectStage;
    bool mPeerReady;
    float mReadyTimer;
    bool mSeedReceived;
    int32_t mSeed;
    int mPingCounter;
    int mPingIndex;
    uint32_t mPingSendTime;
    uint32_t mRoundTrips[5];
    bool mPingFlags[5];
    uint32_t mLagWaitStart;
    TTextGraphic* mDebugText;   // owned
    TTextGraphic* mStatusText;  // owned
    bool mAutopilot;
    str mStartRestaurant;
    int mStartLevel;
    bool mRematch;

private:
    typedef void (TGame::*TStateWork)(float dt);
    // The work of a game state's frame step; null for none.
    static TStateWork StateWork(int state);

    void SetGameState(int state);
    void SetFade(float level);
    void HideChild(char const* name);
    void RegisterLuaFunctions();
    void EndOfRestaurant();
    TModalWindow* OpenModalScript(char const* script);

    void StateStart(float dt);
    void StatePlay(float dt);
    void StateCareerChoicesOpen(float dt);
    void StateIntroDue(float dt);
    void StateIntroOpen(float dt);
    void StateWaitForPeer(float dt);
    // Runs a text that opens a dialog in the screen script's waiting coroutine (a dialog waits
    // for its button); without one, fallback runs instead (null: nothing).
    void RunDialogText(char const* text, void (*fallback)());

    // The play step's parts.
    void UpdateArrivals(float dt);
    void UpdateRandomEvents(float dt);
    bool UpdateTableParties(float dt);
    bool UpdateLine(float dt);
    void AddPlayTime(float dt);
    void StarRule();
    void UpdateNoticeTimers(float dt);
    bool PickUpFromLine(TPoint const& point, int queueMaximum);
    void HoverLine(TPoint const& point, int queueMaximum);
    void DragHeldParty(TPoint const& point);
    bool DeveloperKey(char key, bool* handled);

    // The missing child "screenfade" or "introbackground" is reported once per game window.
    bool mReportedNoFade;
    bool mReportedNoPanel;
    // The milliseconds of the present frame step.
    uint32_t mFrameMs;
    // The eating stations as the table step found them (a party leaving may change the list);
    // kept between steps for its room.
    std::vector<TEatingStation*> mStationsThisStep;
};

// Takes a window out of its parent and has the window manager destroy it late.
void DeleteWindow(TWindow* window);
