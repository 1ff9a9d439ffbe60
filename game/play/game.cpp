/*
 * Runs the game window: it builds the level's world, then on each animation frame measures the
 * elapsed time, calls the one method that belongs to the current game state and updates the
 * interface. States change through SetGameState, which also restarts the state's time. Scripts
 * reach the game through Lua globals bound in the constructor, and a listener pauses it when the
 * application loses focus. Frame time comes from the interface clock, so stopping that clock holds
 * play still, while online play cuts the same time into fixed steps and lets the event manager
 * roll back first.
 */
#include "play/game.h"

#include "base/debug.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "multiplayer/mp_game.h"
#include "multiplayer/multiplayer.h"
#include "lua/script.h"
#include "platform/platform.h"
#include "play/event_logger.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/game_lua_api.h"
#include "stations/station.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

namespace {

char const* const kGlobalConfigFile = "config/global.xml";
char const* const kWalkOutSoundFile = "audio/sfx/customer_ditch.ogg";
char const* const kUpgradeFlashSoundFile = "audio/sfx/upgrade_flash.ogg";
char const* const kClosingTimeSoundFile = "audio/sfx/closing_time.ogg";
char const* const kShakeSoundFile = "audio/sfx/turbulence.ogg";
char const* const kNoiseRingFile = "ui/noisering";
char const* const kFlashlightFillFile = "ui/flashlight_fill";
int const kEffectSound = 1000;

// The debug and status texts the interface layer draws.
char const* const kTextFont = "assets/fonts/default.mvec";
unsigned const kDebugTextWidth = 300, kDebugTextHeight = 45, kDebugTextFlags = 2,
               kDebugTextSize = 15;
unsigned const kStatusTextWidth = 200, kStatusTextHeight = 50, kStatusTextFlags = 0,
               kStatusTextSize = 20;

template <class M>
void BindGlobal(lua_State* L, char const* name, TGame* game, M member) {
    // The closure carries this game's pointer, so a script calls the name as a plain function. The
    // next game window binds the same names again and replaces these.
    lua_pushdirectclosure(L, game, member);
    lua_setglobal(L, name);
}

}  // namespace

char const* const TGame::kGameModalName = "scripts/game.lua";
char const* const TGame::kGameWindowName = "maingamewindow";
char const* const TGame::kPauseScript = "scripts/pause.lua";
char const* const TGame::kIntroScript = "scripts/levelintro.lua";
char const* const TGame::kMPIntroScript = "scripts/mplevelintro.lua";
char const* const TGame::kCareerChoicesScript = "scripts/careerchoices.lua";
char const* const TGame::kLevelOverScript = "scripts/levelover.lua";
char const* const TGame::kMPLevelOverScript = "scripts/mplevelover.lua";

int TGame::mGameObjectsCreated = 0;

TWindow* TGameDynamicCreate() { return new TGame(); }

int TGame::ClassId() {
    // A function's static is set up once, so the class is registered on the first call and later
    // calls return the same id.
    static int const sId = qzNewWindowClassId(&TGameDynamicCreate);
    return sId;
}

// The constructor counts up and the destructor down, so this is true while at least one game
// window exists.
bool TGame::IsGameStillOpen() { return mGameObjectsCreated != 0; }

TGame::TGame()
    : mGameData(nullptr),
      mScreenFade(nullptr),
      mPauseListener(nullptr),
      mStepRemainder(0),
      mConnectStage(0),
      mPeerReady(false),
      mReadyTimer(0),
      mSeedReceived(false),
      mSeed(0),
      mPingCounter(0),
      mPingIndex(0),
      mPingSendTime(0),
      mRoundTrips{},
      mPingFlags{},
      mLagWaitStart(0),
      mDebugText(nullptr),
      mStatusText(nullptr),
      mAutopilot(false),
      mStartLevel(0),
      mRematch(false),
      mReportedNoFade(false),
      mReportedNoPanel(false),
      mFrameMs(0) {
    // The scene's picture covers the whole window (Draw makes sure of it), so that a game
    // window of the screen's size hides the screens below its modal from the draw pass.
    mFlags |= kWindowOpaque;
    ++mGameObjectsCreated;
    // Station ids start again at 0 for each game. This has to happen before CreateGameData builds
    // the new world.
    IStation::mStationIdCounter = 0;

    if (gSettings) {
        // Saved before the endless tutorial may replace the level and the restaurant below, or the
        // way back to the player's choice would be lost.
        mStartLevel = gSettings->GetCurrentLevel();
        mStartRestaurant = gSettings->GetCurrentRestaurantName();
        // A first endless game begins with the endless tutorial; SetupLevel comes back to
        // the start restaurant once it counts as played.
        TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
        if (gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode &&
            !gSettings->IsUGCDiner() && !gSettings->HasPlayedEndlessTutorial() &&
            !gSettings->MultiPlayerGame(true) && catalogue) {
            gSettings->SetCurrentRestaurantByName(catalogue->GetTutorialRestaurantName());
            gSettings->SetCurrentLevel(0);
        }
        if (!gSettings->MultiPlayerGame(false)) {
            gSettings->mUseOwnDiner = true;
        }
    }

    RegisterLuaFunctions();

    if (TFile::Exists(kGlobalConfigFile)) {
        mGlobalConfig.ParseFile(kGlobalConfigFile);
    } else {
        WriteDbg("The game has no \"%s\": the level world uses its defaults", kGlobalConfigFile);
    }

    mWalkOutSound = TSound::Get(kWalkOutSoundFile, true, kEffectSound);
    mUpgradeFlashSound = TSound::Get(kUpgradeFlashSoundFile, true, kEffectSound);
    mClosingTimeSound = TSound::Get(kClosingTimeSoundFile, true, kEffectSound);
    mShakeSound = TSound::Get(kShakeSoundFile, true, kEffectSound);
    mNoiseRing = TTexture::Get(kNoiseRingFile, 0);
    // The light's picture depends on the restaurant settings. Without them it is not loaded, while
    // the fill picture is loaded either way.
    if (TRestaurantSettings* settings = TRestaurantSettings::GetInstance()) {
        mFlashlight = TTexture::Get(settings->GetFlaslightFile(), 0);
    }
    mFlashlightFill = TTexture::Get(kFlashlightFillFile, 0);

    mPauseListener = new TPauseListener(this);
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        // From here the manager holds the listener. The destructor has to ask for it back before
        // deleting it.
        manager->AdoptMessageListener(mPauseListener);
    }

    if (gSettings) {
        // Both clocks start at 0 before the world is created, so no time of an earlier game enters
        // the new one.
        gSettings->mInterfaceClock.Reset();
        gSettings->mGameClock.Reset();
    }

    CreateGameData();
    if (TGameLuaAPI* api = TGameLuaAPI::GetInstance()) {
        // The script interface only borrows the world. The destructor sets this pointer back to
        // null when the world is deleted.
        api->SetGameData(mGameData);
    }

    mDebugText = TTextGraphic::Create("", kDebugTextWidth, kDebugTextHeight, kDebugTextFlags,
                                      kTextFont, kDebugTextSize, TColor(0, 0, 0, 1));
    mStatusText = TTextGraphic::Create("", kStatusTextWidth, kStatusTextHeight,
                                       kStatusTextFlags, kTextFont, kStatusTextSize,
                                       TColor(1, 0, 0, 1));
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    TEventLogger::Create(multiplayer ? multiplayer->GetMPGame()->GetLocalPlayerId()
                                     : TMPGame::kNoPlayer);
}

TGame::~TGame() {
    TTextGraphic::Destroy(mDebugText);
    mDebugText = nullptr;
    TTextGraphic::Destroy(mStatusText);
    mStatusText = nullptr;
    TEventLogger::Free();
    if (TMultiplayer* multiplayer = TMultiplayer::GetInstance()) {
        if (gSettings && gSettings->MultiPlayerGame(false)) {
            // An online game is closed for the session as a whole. Otherwise only the session's
            // pointer is cleared, and only if it still names this window, so that another game
            // registered there is left alone.
            multiplayer->CloseGame();
        } else if (multiplayer->GetGame() == this) {
            multiplayer->SetGame(nullptr);
        }
    }

    delete mGameData;
    mGameData = nullptr;
    if (TGameLuaAPI* api = TGameLuaAPI::GetInstance()) {
        api->SetGameData(nullptr);
    }

    // Without a window manager its listeners went with it.
    TWindowManager* manager = TWindowManager::GetInstance();
    // True from the manager means that it held the listener and has given it up, so it is deleted
    // here exactly once.
    if (manager && mPauseListener && manager->OrphanMessageListener(mPauseListener)) {
        delete mPauseListener;
    }
    mPauseListener = nullptr;

    if (gSettings) {
        gSettings->ResetClientDownloadRequests();
        gSettings->ClearAllRegisteredAnimations();
    }
    --mGameObjectsCreated;
}

void TGame::RegisterLuaFunctions() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    if (!script) {
        return;
    }
    lua_State* L = script->GetState();
    BindGlobal(L, "QuitGame", this, &TGame::QuitGame);
    BindGlobal(L, "PauseGame", this, &TGame::PauseGame);
    BindGlobal(L, "SetupUpgradeScreen", this, &TGame::SetupUpgradeScreen);
    BindGlobal(L, "GoToNextLevel", this, &TGame::GoToNextLevel);
    BindGlobal(L, "RestartLevel", this, &TGame::RestartLevel);
    BindGlobal(L, "DoSkipTutorial", this, &TGame::DoSkipTutorial);
    BindGlobal(L, "ReleaseGameAssets", this, &TGame::ReleaseGameAssets);
    BindGlobal(L, "LoadGameAssets", this, &TGame::LoadGameAssets);
    BindGlobal(L, "GetIntroGoal", this, &TGame::GetIntroGoal);
    BindGlobal(L, "GetIntroExpert", this, &TGame::GetIntroExpert);
    BindGlobal(L, "GetMPDoneText", this, &TGame::GetMPDoneText);
    BindGlobal(L, "GetMPScoreText", this, &TGame::GetMPScoreText);
    BindGlobal(L, "AcceptRematch", this, &TGame::AcceptRematch);
    BindGlobal(L, "RequestRematch", this, &TGame::RequestRematch);
    BindGlobal(L, "CancelRematch", this, &TGame::CancelRematch);
    BindGlobal(L, "GetUserName", this, &TGame::GetUserName);
    BindGlobal(L, "GetGameMinutes", this, &TGame::GetGameMinutes);
    BindGlobal(L, "GetGameSeconds", this, &TGame::GetGameSeconds);
    BindGlobal(L, "GetUserNamePlayerNumber", this, &TGame::GetUserNamePlayerNumber);
    BindGlobal(L, "GetMyPlayerNum", this, &TGame::GetMyPlayerNum);
}

// The children have to exist before this runs, since the upgrade panel, the score board and the
// fade are looked up by name.
void TGame::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    if (TModalWindow* modal = TWindow::GetCast<TModalWindow>(FindParentModal())) {
        modal->SetDefaultFocus(this);
    }
    EnableUpgradeWindow(false);
    UIUtilities::EnableWindow("scoreboard1", false);

    // The level is set up before the stars and the game mode.
    SetupLevel();
    SetupStars(true);
    SetupGameMode();

    HideChild("upgrade");
    mScreenFade = TWindow::GetCast<TScreenFade>(GetChildWindow("screenfade", -1));
    if (!mScreenFade && !mReportedNoFade) {
        WriteDbg("The game window has no \"screenfade\": its fades are skipped");
        mReportedNoFade = true;
    }
    HideChild("multiplayerinfo");

    // Starts the timer that calls OnTaskAnimate. It comes last, so the first frame finds the level
    // and the fade in place.
    StartWindowAnimation(int(kFrameStepMs), true, true, false);
}

// The work of each state's frame step; the table follows the state numbers.
TGame::TStateWork TGame::StateWork(int state) {
    // The position in the table is the state number, so a row added in the middle would shift
    // every state after it. A null row is a state without work of its own; its frames still update
    // the interface.
    static TStateWork const kWork[kNumGameStates] = {
        &TGame::StateStart,                // 0 start of the first level
        &TGame::StatePlay,                 // 1 play
        &TGame::UpdateFadeOut,             // 2 fade out
        &TGame::UpdateFadeIn,              // 3 fade in
        &TGame::UpdateCareerChoicesIn,     // 4 career choices come in
        &TGame::StateCareerChoicesOpen,    // 5 career choices open
        &TGame::StateIntroDue,             // 6 intro due
        nullptr,                           // 7 unused
        nullptr,                           // 8 unused
        nullptr,                           // 9 unused
        &TGame::StateIntroOpen,            // 10 intro open
        &TGame::UpdateLevelIntroOut,       // 11 intro out
        nullptr,                           // 12 level over open: the screen calls back
        &TGame::UpdateConnectMultiplayer,  // 13 two-player connect
        &TGame::StateWaitForPeer,          // 14 waiting for the peer
        &TGame::UpdateGameOverText,        // 15 game-over text
    };
    // A state outside the table, such as -1, gives null like an unused one, and the caller then
    // skips the work.
    return state >= 0 && state < kNumGameStates ? kWork[state] : nullptr;
}

bool TGame::OnTaskAnimate() {
    // Comes before any record can be handled in this frame and before the early return, so the
    // answers to the partner are freed even while there is no world.
    mEventManager.NewFrame();
    if (!mGameData || !gSettings) {
        return true;
    }
    unsigned now = gSettings->mInterfaceClock.GetTime();
    // Measured on the interface clock, which PauseGame stops: during a pause this is 0 and play
    // stands still. A last frame at 10000 and a clock of 10016 give 16 ms, so dt is 0.016.
    uint32_t elapsed = uint32_t(now - mGameData->mLastFrameTime);
    float dt = float(elapsed) / 1000.0f;
    mGameData->mLastFrameTime = now;
    // StatePlay adds up whole milliseconds from this field, so no rounding of the float dt gets
    // into the online steps.
    mFrameMs = elapsed;

    if (TStateWork work = StateWork(mGameData->mGameState)) {
        (this->*work)(dt);
    }

    UpdateUI(dt);
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
    if (TEventLogger* log = TEventLogger::GetInstance()) {
        // Done after the state's work, so that the lines of this frame's steps are included.
        log->FlushLines();
    }
    return true;
}

void TGame::StateStart(float) {
    if (!gSettings) {
        return;
    }
    bool intro;
    if (gSettings->MultiPlayerGame(true)) {
        intro = gSettings->MultiPlayerGame(false);
    } else {
        // On one machine a plain career level without a tutorial skips the intro and starts at
        // once. A tutorial, endless mode or a special level mode shows it.
        intro = mGameData->mTutorial.IsActive() ||
                gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode ||
                gSettings->GetLevelMode() != TSettings::kRegularLevels;
    }
    if (intro) {
        DoLevelIntro();
    } else {
        StartLevelFlow();
    }
}

// Outside online games play runs once a frame with the frame's time; online games advance in
// whole 32-ms steps, the rest of a frame waiting for the next one, so that both machines play
// the same steps.
void TGame::StatePlay(float dt) {
    // A rollback has to be finished before new steps are played, or they would build on a world
    // that is about to be replaced.
    mEventManager.UpdatePendingActions(this, mGameData);
    if (!gSettings || !gSettings->MultiPlayerGame(false)) {
        UpdatePlay(dt, mFrameMs);
        return;
    }
    if (LaggingPeer()) {
        // Returns before the frame's time is added, so time spent waiting for the partner does not
        // turn into a burst of steps afterwards.
        StartWaitForLag();
        return;
    }
    // A remainder of 10 and a frame of 60 ms make 70: two steps of 32 are played and 6 wait for
    // the next frame.
    mStepRemainder += mFrameMs;
    while (mStepRemainder >= kOnlineStepMs) {
        UpdatePlay(float(kOnlineStepMs) / 1000.0f, kOnlineStepMs);
        mStepRemainder -= kOnlineStepMs;
        // A step can end the level or change the state. The steps left over must not run as play
        // in that case.
        if (!mGameData || mGameData->mGameState != kStatePlay) {
            break;
        }
    }
}

// Lasts a single frame: the next one finds the intro due and opens it.
void TGame::StateCareerChoicesOpen(float) { SetGameState(kStateIntroDue); }

void TGame::StateIntroDue(float) { DoLevelIntro(); }

void TGame::StateIntroOpen(float) {
    mGameData->mState.mStateTime = 0;
    // Books the time since the pause stamp as paused and starts the interface clock again. Without
    // it the elapsed time would stay 0 and the intro could not move out.
    PauseGame(false);
    SetGameState(kStateIntroOut);
}

void TGame::StateWaitForPeer(float dt) {
    // Records still arrive during the wait, so rollbacks and the release of old snapshots have to
    // go on here as well.
    mEventManager.UpdatePendingActions(this, mGameData);
    UpdateWaitForLag(dt);
}

bool TGame::OnMessage(TMessage* message) {
    if (!message || message->mType != kQuitGameMessage) {
        return false;
    }
    RecordEndOfGameMetric(kEndQuit);
    return true;
}

void TGame::SetGameState(int state) {
    if (!mGameData) {
        return;
    }
    mGameData->mGameState = state;
    // Fades and slides measure from the moment their state begins, so each change starts again at
    // 0. Setting the current state again restarts it too.
    mGameData->mState.mStateTime = 0;
}

void TGame::SetFade(float level) {
    // A window layout without a fade is allowed; the states then run on without the picture.
    if (mScreenFade) {
        mScreenFade->SetFade(level);
    }
}

void TGame::HideChild(char const* name) {
    if (TWindow* child = GetChildWindow(name, -1)) {
        if (child != this) {
            // The child is disabled, not removed, so it can be found and enabled again later. The
            // comparison with this keeps the game from disabling itself.
            child->SetFlags(child->GetFlags() & ~TWindow::kWindowEnabled);
        }
    }
}

TModalWindow* TGame::OpenModalScript(char const* script) {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) {
        return nullptr;
    }
    TModalWindow* modal = new TModalWindow();
    modal->SetName(script);
    // Pushed before the script runs, so the script fills a window that is already part of the
    // stack. Null is returned only without a window manager; after a script that failed, the modal
    // is still on the stack and is returned.
    manager->PushModal(modal);
    if (!manager->RunScript(modal, script)) {
        WriteDbg("The game could not run \"%s\"", script);
    }
    return modal;
}

// A pause only stamps the help clock, and resuming adds the difference to the paused time. The
// help clock is used because the interface clock stands still meanwhile. A stamp of 5000 and a
// return at 8500 add 3.5 seconds. The calls have to come in pairs: a second pause moves the stamp
// forward and loses the time before it, and a second resume counts the same time again.
void TGame::PauseGame(bool pause) {
    if (!mGameData || !gSettings) {
        return;
    }
    if (pause) {
        mGameData->mState.mPauseStamp = gSettings->GetHelpClockTime();
        gSettings->mInterfaceClock.Pause();
    } else {
        mGameData->mState.mPausedTime +=
            float(gSettings->GetHelpClockTime() - mGameData->mState.mPauseStamp) / 1000.0f;
        gSettings->mInterfaceClock.Start();
    }
}

// Only records that the player quit; no window is closed here. With false it does nothing.
void TGame::QuitGame(bool record) {
    if (record) {
        RecordEndOfGameMetric(kEndQuit);
    }
}

int TGame::GetMyPlayerNum() { return mGameData ? mGameData->mLocalPlayer : 0; }

int TGame::GetGameMinutes() { return gSettings ? int(gSettings->mGameClock.GetTime() / 60000) : 0; }

int TGame::GetGameSeconds() {
    // Seconds within the minute, to go with GetGameMinutes: 125000 ms reads as 2 minutes and 5
    // seconds.
    return gSettings ? int(gSettings->mGameClock.GetTime() / 1000 % 60) : 0;
}

TYoz* TGame::GetYoz() {
    // The array is read for players 0 and 1 only. Any other number, or no world, gives null, which
    // callers have to expect.
    return mGameData && mGameData->mLocalPlayer >= 0 && mGameData->mLocalPlayer < 2
               ? mGameData->mYoz[mGameData->mLocalPlayer]
               : nullptr;
}

TLevelManager* TGame::GetLevelManager() { return mGameData ? mGameData->mLevelManager : nullptr; }

bool TGame::TableUpgradeAvailable() {
    return mGameData && mGameData->mLevelManager &&
           mGameData->mLevelManager->TableUpgradeAvailable();
}

bool TPauseListener::OnMessage(TMessage* message) {
    if (!message || message->mType != kDeactivatedMessage || !mGame) {
        return false;
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) {
        return false;
    }
    // The game may itself be the modal, sit inside one, or lie directly on the screen; the three
    // are tried in that order.
    TWindow* modal = mGame->GetFlags() & TWindow::kWindowModal ? mGame : mGame->FindParentModal();
    if (!modal) {
        modal = manager->GetScreen();
    }
    // Only when the game's own layer is on top does losing focus pause it. With a dialog above it,
    // such as the pause window already open, no second one is pushed.
    if (modal != manager->GetTopModalWindow()) {
        return false;
    }
    // Any drag ends where no station is.
    TPoint const nowhere(-1, -1);
    // The move comes first, so that the pointer has already left every station when the button
    // goes up.
    mGame->OnMouseMove(nowhere);
    mGame->OnMouseUp(nowhere);
    if (gSettings && gSettings->MultiPlayerGame(false)) {
        // Online the partner's machine plays on, so this side must not stop its clock. The drag
        // has been ended all the same.
        return true;
    }
    // The clock stops before the pause window is built, so the time its script takes to load does
    // not count as play.
    mGame->PauseGame(true);
    TModalWindow* pause = new TModalWindow();
    pause->SetName(TGame::kPauseScript);
    manager->PushModal(pause);
    if (!manager->RunScript(pause, TGame::kPauseScript)) {
        WriteDbg("The game could not run \"%s\"", TGame::kPauseScript);
    }
    return true;
}

void DeleteWindow(TWindow* window) {
    if (!window || !window->GetParent()) {
        return;
    }
    // Taken out of its parent first, so the parent holds no pointer to a window about to go. A
    // window without a parent is left untouched by the test above.
    window->GetParent()->OrphanChild(window);
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->SafeDestroyWindow(window);
    } else {
        delete window;
    }
}
