// The game window's level flow: setting a level up, the intro, the career choices coming in,
// the fades between levels, restarts, the next level and the end of a restaurant.
#include <algorithm>

#include "base/debug.h"
#include "files/file.h"
#include "files/string_table.h"
#include "frontend/lua_functions.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "levels/level_manager.h"
#include "levels/restaurant.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "levels/upgrade_picker.h"
#include "lua/script.h"
#include "multiplayer/multiplayer.h"
#include "people/autopilot.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_ui.h"
#include "play/level_intro.h"
#include "play/level_over.h"
#include "play/score_manager.h"
#include "play/window_slide.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/eating_station.h"
#include "stations/game_lua_api.h"
#include "stations/phone_station.h"
#include "stations/table.h"
#include "ui/modal_window.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "lua/script.h"
#include "ui/window_script.h"

namespace {

// Joined straight onto the restaurant's folder name in EndOfRestaurant, which adds no slash of its
// own between the two.
char const* const kOutroMovie = "comics/outro.swf";
char const* const kIntroMovie = "comics/intro.swf";
// The separators of the end-of-restaurant statements.
char const* const kOutroSeparator = "\t\t\t\t\t\t\t ";
char const* const kMapSeparator = " \t\t\t\t\t\t\t ";

// Gives empty text when there is no platform or string table yet, so callers can use the result
// without a check.
str Lookup(char const* key, str a1 = str(""), str a2 = str("")) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, a1, a2, "", "", "") : str("");
}

TModalWindow* TopModal() {
    TWindowManager* manager = TWindowManager::GetInstance();
    return manager ? TWindow::GetCast<TModalWindow>(manager->GetTopModalWindow()) : nullptr;
}

// Slides the window in (direction 1) or out (-1) as a task of the top modal window.
void Slide(TWindow* window, int direction, str buttonName) {
    // The task goes to whichever modal is on top at this moment, so a screen has to be opened
    // before its panel can slide in. Without a window or a top modal nothing happens.
    TModalWindow* top = TopModal();
    if (window && top) {
        top->AdoptTask(new TWindowSlide(window, direction, buttonName));
    }
}

// The level-over panel leaves when the level-over screen is on top.
void SlideLevelOverOut() {
    TModalWindow* top = TopModal();
    TWindow* screen = top ? top->GetChildWindow("leveloverwin", -1) : nullptr;
    TWindow* panel = screen ? screen->GetChildWindow("overbackground", -1) : nullptr;
    if (panel && panel != top) {
        Slide(panel, -1, "");
    }
}

unsigned PlatformTime() { return TPlatform::GetInstance() ? TPlatform::GetInstance()->Timer() : 0; }

bool TutorialActive(TGameData* world) { return world && world->mTutorial.IsActive(); }

}  // namespace

// Replaces the whole world, so pointers into the old one are dead after this call. SetupLevel
// hands the new world to the script API for that reason.
void TGame::CreateGameData() {
    delete mGameData;
    mGameData = nullptr;
    // MultiPlayerGame(false) is true for online games only, while MultiPlayerGame(true) also
    // counts two players on this machine. A local two-player game therefore keeps player 0 as the
    // local one here.
    bool const online = gSettings && gSettings->MultiPlayerGame(false);
    int local = 0;
    TMultiplayer* multiplayer = online ? TMultiplayer::GetInstance() : nullptr;
    if (multiplayer) {
        // The hosting side plays player 0, the joining side player 1.
        local = multiplayer->GetHostingGame() ? 0 : 1;
    }
    // The other player's index is 1 - local: a host passes 0 and 1, a joining side 1 and 0.
    mGameData = new TGameData(&mGlobalConfig, local, 1 - local, online);
    if (mGameData->mPhoneStation) {
        // The handler keeps a pointer to this window, so the window has to outlive the phone
        // station or the handler must be replaced.
        mGameData->mPhoneStation->mCallHandler = [this](int helper) { QueuePhoneCall(helper); };
    }
    // Once the world exists: a partner's leave kept for this window ends the level.
    if (multiplayer) {
        multiplayer->SetGame(this);
    }
}

// Lays out the current level and resets everything that runs on it, but does not start play.
// UpdateFadeOut calls it while the screen is dark; UpdateFadeIn then leads on to the career
// choices or the intro.
void TGame::SetupLevel() {
    if (!gSettings) {
        return;
    }
    // Held until the end of the setup, so that the time spent building the level does not count as
    // elapsed interface time.
    gSettings->mInterfaceClock.Pause();

    // The endless tutorial gives way to the restaurant and level the game began with.
    if (gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode && mGameData &&
        mGameData->mLevelManager && mGameData->mLevelManager->mMode != TLevelManager::kEndless &&
        gSettings->HasPlayedEndlessTutorial()) {
        delete mGameData;
        mGameData = nullptr;
        // The settings go back to the starting restaurant and level before CreateGameData builds
        // the replacement world.
        gSettings->SetCurrentRestaurantByName(mStartRestaurant);
        gSettings->SetCurrentLevel(mStartLevel);
        CreateGameData();
        if (TGameLuaAPI* api = TGameLuaAPI::GetInstance()) {
            api->SetGameData(mGameData);
        }
    }
    if (!mGameData) {
        return;
    }
    // Taken only now, because the block above may have deleted the world and made another.
    TGameData* world = mGameData;

    world->InitForLevel(&mGlobalConfig);
    SetupStars(true);
    if (TGameUI* hud = TWindow::GetCast<TGameUI>(GetChildWindow("gameui", -1))) {
        hud->SetupForLevel(gSettings->MultiPlayerGame(true), UseStars(),
                           world->mLevelManager && world->mLevelManager->GetAIType() != 0, world);
    }
    HideChild("upgrade");
    for (TAutoPilot* pilot : world->mAutoPilot) {
        if (pilot) {
            pilot->Reset();
        }
    }
    mEventManager.Reset();
    world->AdjustQueue();

    if (gSettings->GetCurrentGameModeInt() == TSettings::kCareerMode && world->mScoreManager) {
        // A career level begins with the score saved for this restaurant and level as player 0's
        // score. It is put in place before StartLevel runs on the score manager.
        world->mScoreManager->mState.mScore[0] = gSettings->GetCareerScore(
            gSettings->GetCurrentRestaurantName(), gSettings->GetCurrentLevel());
    }
    if (world->mScoreManager) {
        world->mScoreManager->StartLevel();
    }

    UpdateUI(0);
    SetUINames(!gSettings->MultiPlayerGame(true));

    // The first frame step of the level measures from here.
    gSettings->mInterfaceClock.Start();
    world->mLastFrameTime = gSettings->mInterfaceClock.GetTime();

    if (TText* sign = TWindow::GetCast<TText>(GetChildWindow("openclosed", -1))) {
        sign->SetText(Lookup("open"));
    }
    // The skip button stays only while a tutorial is active in a single-player game.
    if (!(TutorialActive(world) && !gSettings->MultiPlayerGame(true))) {
        HideChild("skiptutorial");
    }

    if (world->mRestaurant) {
        world->mCareerChoices.EnableDecorUpgrades(*world->mRestaurant, true);
        // The chair upgrade belongs to the restaurant and not to the tables, so it is applied at
        // each setup: an endless restart destroys the tables, and a replaced world brings its own.
        int chairs = world->mRestaurant->GetChairUpgrade();
        for (TTable* table : world->mTables) {
            table->SetUpgradeLevel(chairs);
        }
        world->mRestaurant->StartMusic();
    }
}

// Removes the backdrop of the mode that is not being played: career drops "levelbackground",
// endless drops "careerlevelbackground". In another mode both stay.
void TGame::SetupGameMode() {
    if (!gSettings) {
        return;
    }
    int mode = gSettings->GetCurrentGameModeInt();
    if (mode == TSettings::kCareerMode) {
        DeleteWindow(GetChildWindow("levelbackground", -1));
    } else if (mode == TSettings::kEndlessMode) {
        DeleteWindow(GetChildWindow("careerlevelbackground", -1));
    }
}

// Chooses the screen that follows the fade-in. A tutorial goes straight to the intro, and so does
// a career at level 0, which has no choices to offer yet; a regular career level 3 shows the
// career choices first. A two-player game on this machine also gets the choices, whatever its
// level.
void TGame::StartLevelFlow() {
    if (!mGameData || !gSettings) {
        return;
    }
    bool tutorial = TutorialActive(mGameData);
    if (gSettings->MultiPlayerGame(true) && !gSettings->MultiPlayerGame(false) && !tutorial) {
        SetGameState(kStateCareerChoicesIn);
    } else if (tutorial) {
        DoLevelIntro();
    } else if (gSettings->GetCurrentLevel() == 0 ||
               gSettings->GetCurrentGameModeInt() != TSettings::kCareerMode ||
               gSettings->GetLevelMode() != TSettings::kRegularLevels) {
        DoLevelIntro();
    } else {
        SetGameState(kStateCareerChoicesIn);
    }
}

void TGame::UpdateLevelIntroOut(float dt) {
    if (!mGameData) {
        return;
    }
    // A reference into the world's state, so the time added here carries over to the next frame.
    float& t = mGameData->mState.mStateTime;
    t += dt;
    if (t <= kIntroOutSeconds) {
        // The dimming left by the intro lifts by one unit of fade per second; StartGamePlay then
        // sets it to exactly 0, whatever the last frame left.
        SetFade(kHalfDim - t);
        return;
    }
    if (gSettings && gSettings->MultiPlayerGame(false)) {
        // No in-game chat window exists yet; the script's function does nothing.
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            if (manager->GetScript()) {
                manager->GetScript()->DoLuaString("CloseIGChatWindow();", -1, 0);
            }
        }
        // An online game does not start playing here; it goes through the connect state first,
        // whose stage DoLevelIntro has set to 0.
        SetGameState(kStateConnect);
        return;
    }
    StartGamePlay();
}

// Turns a prepared level into a running one: clears the dimming, enters the play state and starts
// the level's timers and counts afresh.
void TGame::StartGamePlay() {
    if (!mGameData) {
        return;
    }
    SetFade(0);
    SetGameState(kStatePlay);
    // Frame time left over from before must not be played as a step of the new level.
    mStepRemainder = 0;
    // The restart is complete. If the flag stayed set, the next fade-out would repeat this level
    // instead of advancing.
    mGameData->mState.mRestarted = false;
    mGameData->PickRandomEventTimes();
    if (mGameData->mLevelManager) {
        mGameData->mLevelManager->StartLevel();
    }
    if (gSettings) {
        // Event times are game-clock milliseconds, so the clock starts over with the level.
        gSettings->mGameClock.Reset();
        gSettings->SetBoolSetting("incrementrestaurant_mapscreenmovie", true);
    }
}

// Darkens the screen frame by frame and, once it is dark, swaps the level behind it. The
// mRestarted flag decides between repeating the level and advancing to the next level or the end
// of the restaurant.
void TGame::UpdateFadeOut(float dt) {
    if (!mGameData) {
        return;
    }
    PauseGame(false);
    float& t = mGameData->mState.mStateTime;
    t += dt;
    // The fade equals the seconds passed, capped at full black: 0.4 s gives 0.4, and 1.2 s still
    // gives 1.
    SetFade(std::min(1.0f, t));
    if (t <= kFadeOutSeconds) {
        return;
    }
    // The state changes before the setup, so the swap below is done once and the following frames
    // belong to the fade-in.
    SetGameState(kStateFadeIn);
    TGameData* world = mGameData;
    TLevelManager* levels = world->mLevelManager;
    if (!world->mState.mRestarted) {
        if (levels) {
            // Remembers which stations the finished level had. This has to happen before
            // AdvanceLevel moves the level manager on. The index is the only key, 0 for drinks up
            // to 10 for the podium, so readers must keep this order.
            bool* shown = world->mState.mPrevStationFlags;
            shown[0] = levels->mHasDrinkStation;
            shown[1] = true;  // the entertainer's flag is always set
            shown[2] = levels->mHasDessertStation;
            shown[3] = levels->mHasSnackStation;
            shown[4] = levels->mHasFlowerStation;
            shown[5] = levels->mHasHighChairStation;
            shown[6] = levels->mHasFireplace;
            shown[7] = levels->mHasMopStation;
            shown[8] = levels->mHasBench;
            shown[9] = levels->mHasPhoneStation;
            shown[10] = levels->mHasPodium;
        }
        // A failed advance means that the restaurant has no further level; a world without a level
        // manager ends the restaurant too.
        if (levels && levels->AdvanceLevel()) {
            if (gSettings) {
                // Stored after the advance, so that the career resumes at the new level and not at
                // the finished one.
                gSettings->SetLastCareerLevel(gSettings->GetCurrentRestaurantName(),
                                              gSettings->GetCurrentLevel());
            }
            SetupLevel();
        } else {
            EndOfRestaurant();
        }
        return;
    }
    if (gSettings && gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode) {
        // The tables are laid out again for the restart.
        world->DestroyJoinedTables();
        while (!world->mTables.empty()) {
            delete world->mTables.back();
            world->mTables.pop_back();
        }
        for (TBar* bar : world->mBars) {
            delete bar;
        }
        world->mBars.clear();
        // Nothing is deleted through this list; the tables and bars have just been deleted through
        // their own.
        world->mEatingStations.clear();
        mUpgrades.Reset();
    }
    if (levels) {
        // The level manager and the score manager go back first, because SetupLevel reads from
        // them: SetupStars, for one, copies the level manager's stars.
        levels->RestartLevel();
    }
    if (world->mScoreManager) {
        world->mScoreManager->ResetLevel();
    }
    SetupLevel();
}

// Builds the Lua text that plays the outro and then opens the map. The order matters: the comic
// style and the movie clock are set before the splash and undone after it, and the game's modal is
// popped before the map screen is launched.
str TGame::OutroText(str moviePath, str restaurantName) {
    // Path and name become Lua string literals here, so the statements below must not put quotes
    // around them.
    std::string const path = LuaQuoted(moviePath).c_str();
    std::string const name = LuaQuoted(restaurantName).c_str();
    std::string const statements[] = {
        "SetDefaultStyle(ComicStyle);",
        "ActivateMovieClock(true);",
        "movieName = ConvertSWFPath(" + path + ");",
        "PlayMovieMusic(GetRestaurantMovieMusic(" + name + ", 'outro'));",
        "DisplaySplash(movieName, '',1);",
        "PlayMainMenuMusic();",
        "ActivateMovieClock(false);",
        "SetDefaultStyle(DefaultStyle);",
        "PopModal('scripts/game.lua');",
        "LaunchMapScreen(false);",
    };
    std::string text;
    for (std::string const& statement : statements) {
        // The separator goes in front of each statement except the first.
        text += (text.empty() ? "" : kOutroSeparator) + statement;
    }
    return str(text.c_str());
}

// Leaves the movie to the map screen: its path is stored in a setting and the map is launched with
// true, where the other two texts pass false.
str TGame::MapText(str moviePath) {
    std::string text = std::string("PopModal('scripts/game.lua');") + kMapSeparator +
                       "SetStrSetting('incrementrestaurant_mapscreenmovie', " +
                       LuaQuoted(moviePath).c_str() + ");" + kMapSeparator +
                       "LaunchMapScreen(true);";
    return str(text.c_str());
}

// The plain way out when neither movie exists: the setting is emptied, so no movie path from an
// earlier restaurant is left in it.
str TGame::EndOfRestaurantText() {
    return str(
        "PopModal('scripts/game.lua'); SetStrSetting('incrementrestaurant_mapscreenmovie', ''); "
        "LaunchMapScreen(false);");
}

// The restaurant's last level was played: the next catalogue restaurant becomes current at
// level 0 before any movie, then the game's modal closes.
void TGame::EndOfRestaurant() {
    if (!gSettings) {
        return;
    }
    // Name and folder are read before the settings move on; afterwards they would describe the
    // next restaurant, and the outro would be looked for in the wrong folder.
    str oldName = gSettings->GetCurrentRestaurantName();
    str oldFolder = gSettings->GetCurrentRestaurantFolder();
    gSettings->SetCurrentLevel(0);
    if (TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance()) {
        gSettings->SetCurrentRestaurantByName(catalogue->GetNextRestaurantName(oldName, true));
    }
    gSettings->SetLastCareerLevel(gSettings->GetCurrentRestaurantName(), 0);
    if (mGameData && mGameData->mRestaurant) {
        mGameData->mRestaurant->PauseMusic(true);
    }

    str outro = str::getFormatted("%s%s", oldFolder.c_str(), kOutroMovie);
    str intro =
        str::getFormatted("%s%s", gSettings->GetCurrentRestaurantFolder().c_str(), kIntroMovie);
    str text;
    // The outro comes from the restaurant just finished, the intro from the next one. When both
    // files exist, only the outro is played from here.
    if (TFile::Exists(outro)) {
        text = OutroText(outro, oldName);
    } else if (TFile::Exists(intro)) {
        text = MapText(intro);
    } else {
        text = EndOfRestaurantText();
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager && manager->GetScript()) {
        // Kept as the last step, because each of the texts pops the game's own modal.
        manager->GetScript()->DoLuaString(text, -1, 0);
    }
}

// Brightens the screen after the level swap. A fresh level clears completely, while a restarted
// one stops at half, the dimming the next screen uses, so the level does not flash up in between.
void TGame::UpdateFadeIn(float dt) {
    if (!mGameData) {
        return;
    }
    float& t = mGameData->mState.mStateTime;
    t += dt;
    bool restarted = mGameData->mState.mRestarted;
    float end = restarted ? kRestartFadeInSeconds : kFadeInSeconds;
    if (t <= end) {
        // After 0.3 s either kind of fade stands at 0.7. A fresh level's fade is also kept from
        // dropping below 0.
        SetFade(restarted ? 1.0f - t : std::max(0.0f, 1.0f - t));
        return;
    }
    // The fade ends exactly where the next screen takes over.
    SetFade(restarted ? kHalfDim : 0.0f);
    // UpdateCareerChoicesIn counts in the same field and has to begin at zero.
    t = 0;
    StartLevelFlow();
}

// Upgrades are switched off as soon as the closing text appears, so none can be bought while the
// level is ending.
void TGame::EnterGameOverText() {
    SetGameState(kStateGameOverText);
    UIUtilities::EnableWindow("upgrade", false);
}

void TGame::UpdateGameOverText(float dt) {
    if (!mGameData) {
        return;
    }
    float& t = mGameData->mState.mStateTime;
    t += dt;
    // Darkens in proportion to the time and stops at half, the value EnterGameOver then sets.
    SetFade(std::min(kHalfDim, t / kGameOverDivisor));
    if (t > kGameOverTextSeconds) {
        EnterGameOver();
    }
}

// Opens the result screen for the kind of game played, slides its panel in, and pauses the world
// at half dimming. The world is kept as it is until RestartLevel or GoToNextLevel starts the
// fade-out.
void TGame::EnterGameOver() {
    if (gSettings && gSettings->MultiPlayerGame(true)) {
        // Opened here rather than through a script's DoModal, which takes effect only after
        // the slide below already needs the screen on top.
        TModalWindow* modal = OpenModalScript(kMPLevelOverScript);
        int result = DecideTwoPlayerResult();
        RecordEndOfGameMetric(result);
        // The card's count-in sounds the result; a team game ends as an endless game over.
        TLevelOver* card =
            modal ? TWindow::GetCast<TLevelOver>(modal->GetChildWindow("leveloverwin", -1))
                  : nullptr;
        if (card) {
            bool team = gSettings->GetMultiplayerModeInt() == 0;
            // In a team game the card is never told of a win, even when the local player earned
            // more than the partner.
            card->SetWin(!team && result == kEndWon, team);
        }
    } else if (gSettings) {
        TModalWindow* modal = OpenModalScript(kLevelOverScript);
        bool logged = false;
        // Only an endless game logs its score and records a metric here, always as a loss, since
        // it has no winning end. A career game passes false for the logged score.
        if (gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode) {
            logged = LogScore();
            RecordEndOfGameMetric(kEndLost);
        }
        SetupLevelOverStats(modal, false, true, logged, 0, false);
    }
    // The modal opened above is on top by now, so the panel is looked up through it.
    if (TModalWindow* top = TopModal()) {
        Slide(top->GetChildWindow("overbackground", -1), 1, "");
    }
    PauseGame(true);
    SetFade(kHalfDim);
    SetGameState(kStateLevelOverOpen);
    if (mGameData) {
        mGameData->mState.mGameOverStamp = PlatformTime();
    }
}

// Compares what each player earned during this level, not the totals. With 900 grown to 1200
// against 400 grown to 800, the gains are 300 and 400, so the local player loses despite the
// higher score. The winner's id is passed on to the multiplayer session.
int TGame::DecideTwoPlayerResult() {
    TScoreManager* scores = mGameData ? mGameData->mScoreManager : nullptr;
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    if (!scores) {
        return kEndDraw;
    }
    int local = mGameData->mLocalPlayer;
    int other = 1 - local;
    auto gain = [scores](int player) {
        return scores->mState.mScore[player] - scores->mState.mLevelStartScore[player];
    };
    int mine = gain(local);
    int theirs = gain(other);
    // Stays 0 on a draw, and GameOver is still called with it.
    unsigned char winner = 0;
    int result = kEndDraw;
    if (mine > theirs) {
        winner = multiplayer && multiplayer->GetMPGame()
                     ? multiplayer->GetMPGame()->GetLocalPlayerId()
                     : TMPGame::kNoPlayer;
        result = kEndWon;
    } else if (mine < theirs) {
        winner = multiplayer ? multiplayer->GetOpponentID() : TMPGame::kNoPlayer;
        result = kEndLost;
    }
    if (multiplayer) {
        multiplayer->GameOver(winner);
    }
    return result;
}

// Only starts the fade-out and marks the restart; UpdateFadeOut does the resetting once the screen
// is dark. The mark also shortens the brightening in UpdateFadeIn to half, and StartGamePlay
// clears it.
void TGame::RestartLevel() {
    if (!mGameData) {
        return;
    }
    SetGameState(kStateFadeOut);
    SlideLevelOverOut();
    mGameData->mState.mRestarted = true;
}

// Runs the same fade-out as RestartLevel but leaves mRestarted alone. StartGamePlay cleared that
// flag, so UpdateFadeOut advances the level.
void TGame::GoToNextLevel() {
    if (!mGameData) {
        return;
    }
    mGameData->mTutorial.SetActive(false);
    SetGameState(kStateFadeOut);
    SlideLevelOverOut();
}

void TGame::DoSkipTutorial() {
    if (!mGameData || !gSettings) {
        return;
    }
    mGameData->mTutorial.SetActive(false);
    HideChild("skiptutorial");
    if (gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode) {
        // Has to be noted before the restart takes effect: SetupLevel checks it to swap the
        // tutorial's world for the restaurant and level the game began with. In other modes play
        // simply goes on without the tutorial.
        gSettings->PlayedEndlessTutorial();
        RestartLevel();
    }
    gSettings->SkipTutorial();
}

void TGame::LoadGameAssets() {
    if (!gSettings) {
        return;
    }
    // Loading time must not count as interface time. Pause reports whether the clock was already
    // stopped, and in that case it is left stopped at the end.
    bool wasPaused = gSettings->mInterfaceClock.Pause();
    if (mGameData && mGameData->mRestaurant) {
        mGameData->mRestaurant->LoadAssets();
    }
    for (int player = 0; mGameData && player < TGameData::kNumPlayers; ++player) {
        if (TYoz* yoz = mGameData->mYoz[player]) {
            yoz->ApplyClothing();
        }
    }
    if (!wasPaused) {
        gSettings->mInterfaceClock.Start();
    }
}

// Undoes LoadGameAssets in the opposite order: the players' clothing first, then the restaurant.
void TGame::ReleaseGameAssets() {
    for (int player = 0; mGameData && player < TGameData::kNumPlayers; ++player) {
        if (TYoz* yoz = mGameData->mYoz[player]) {
            yoz->ReleaseClothing();
        }
    }
    if (mGameData && mGameData->mRestaurant) {
        mGameData->mRestaurant->ReleaseAssets();
    }
}

// Prepares the last details of the level and shows the intro card over the dimmed, paused game.
// Reached from StartLevelFlow when the career choices are skipped.
void TGame::DoLevelIntro() {
    if (!mGameData || !gSettings) {
        return;
    }
    EnableCareerChoices();
    TGameData* world = mGameData;
    TLevelManager* levels = world->mLevelManager;
    DoStartDirty();
    if (levels && levels->GetFlashLight() && world->mRestaurant) {
        world->mRestaurant->EnableFlashlightMode(true);
    }
    // The rival of a computer level or of a game on this machine is dressed and tuned here.
    bool localTwoPlayer = gSettings->MultiPlayerGame(true) && !gSettings->MultiPlayerGame(false);
    if ((levels && levels->GetAIType() != 0) || localTwoPlayer) {
        // The rival is always player 1 here, since both kinds of game run on this machine with
        // player 0 as the local one.
        TYoz* rival = world->mYoz[1];
        world->mCareerChoices.SetupAIWaiter(rival, world->mAutoPilot[1]);
        if (rival) {
            rival->TurnOnOpponentClothing();
        }
    }
    SetUINames(false);
    world->mState.mGameOverStamp = PlatformTime();

    TModalWindow* modal =
        OpenModalScript(gSettings->MultiPlayerGame(true) ? kMPIntroScript : kIntroScript);
    TLevelIntro* card =
        modal ? TWindow::GetCast<TLevelIntro>(modal->GetChildWindow("levelintrowin", -1))
              : nullptr;
    if (card) {
        bool tutorial = TutorialActive(world);
        int tableType = levels ? levels->GetTableType() : 0;
        // Endless games have no level text. Each other mode, two-player games included, is set up
        // as a career card with the level manager's text.
        if (gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode) {
            card->SetupText(TSettings::kEndlessMode, tutorial, "", world->mLocalPlayer, tableType);
        } else {
            card->SetupText(TSettings::kCareerMode, tutorial,
                            levels ? levels->GetLevelIntroText() : str(""), world->mLocalPlayer,
                            tableType);
        }
        card->SetDoodle(levels ? levels->GetDoodle() : str(""));
    }
    TWindow* panel = card ? card->GetChildWindow("introbackground", -1) : nullptr;
    if (panel && panel != card) {
        // The button name goes along with the slide task, which is the only slide in this flow
        // that has one.
        Slide(panel, 1, "letsplay");
    } else if (!mReportedNoPanel) {
        // Written once per game window, because the intro comes back with each level and restart.
        WriteDbg("The level intro has no \"levelintrowin\" with an \"introbackground\"");
        mReportedNoPanel = true;
    }
    SetFade(kHalfDim);
    SetGameState(kStateIntroOpen);
    mConnectStage = 0;
    PauseGame(true);
}

// The goal goes into the text as its first argument, so a goal of 500 is passed as "500". With a
// computer rival another text is used, which also receives a name.
str TGame::GetIntroGoal() {
    TLevelManager* levels = GetLevelManager();
    if (!levels) {
        return str("");
    }
    str number = str::getFormatted("%d", levels->GetCurrentGoal());
    return levels->GetAIType() == 0 ? Lookup("introgoal", number)
                                    : Lookup("introgoalai", number, GetUserName(true));
}

// Works like GetIntroGoal, but with the expert score and its own pair of texts.
str TGame::GetIntroExpert() {
    TLevelManager* levels = GetLevelManager();
    if (!levels) {
        return str("");
    }
    str number = str::getFormatted("%d", levels->GetCurrentExpert());
    return levels->GetAIType() == 0 ? Lookup("introexpert", number)
                                    : Lookup("introexpertai", number, GetUserName(true));
}

// Dims the level up to half and then opens the career choices over it.
void TGame::UpdateCareerChoicesIn(float dt) {
    if (!mGameData) {
        return;
    }
    float& t = mGameData->mState.mStateTime;
    t += dt;
    if (t <= kCareerChoicesInSeconds) {
        // Never lighter than the fade it follows: after a restart the screen is already at
        // half.
        float current = mScreenFade ? mScreenFade->GetFade() : 0.0f;
        // After a restart the fade is already at half, so t = 0.1 changes nothing; after a fresh
        // level it starts from 0 and follows t.
        SetFade(std::max(t, current));
        return;
    }
    SetFade(kHalfDim);
    SetGameState(kStateCareerChoicesOpen);
    TModalWindow* modal = OpenModalScript(kCareerChoicesScript);
    TWindow* panel = modal ? modal->GetChildWindow("careerchoicesbg", -1) : nullptr;
    if (panel && panel != modal) {
        Slide(panel, 1, "");
    } else {
        // Only the slide is given up; the state has already changed to the open career choices.
        WriteDbg("\"%s\" built no \"careerchoicesbg\"", kCareerChoicesScript);
    }
}

// Expects the upgrade screen to be the top modal already, as the picker is looked up there. The
// tutorial moves on even if no picker is found.
void TGame::SetupUpgradeScreen() {
    TModalWindow* top = TopModal();
    if (TUpgradePicker* picker =
            top ? TWindow::GetCast<TUpgradePicker>(top->GetChildWindow("upgradepicker", -1))
                : nullptr) {
        picker->PickUpgrades(this, TutorialActive(mGameData));
    }
    if (mGameData) {
        mGameData->mTutorial.AdvanceState(kTutorialUpgradeScreen, -1);
    }
}

// Lets the level manager change the seating, then brings what depends on it up to date: the
// tables, their joins and finally the station list, which has to see the finished layout.
void TGame::TableUpgrade() {
    TGameData* world = mGameData;
    if (!world || !world->mLevelManager) {
        return;
    }
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    // Tells an added table from other changes: 5 before and 6 after means that the last entry is
    // new, while an unchanged count leaves the joins alone. This relies on a new table being
    // appended at the end, one per call.
    size_t const before = world->mTables.size();
    world->mLevelManager->TableUpgrade(&world->mTables, &world->mBars,
                                       places ? places->GetSeatingFolder() : str(""),
                                       world->mOven);
    world->UpdateTables();
    // Only a table the layout added joins its neighbours; the old ones are joined already.
    if (world->mTables.size() > before) {
        world->AmmendJoinedTables(world->mTables.back());
    }
    world->BuildStationList();
}

void TGame::EnableUpgradeWindow(bool on) {
    if (gSettings) {
        // The upgrade clock follows the switch even when the window does not exist.
        gSettings->ActivateUpgradeClock(on);
    }
    if (TWindow* window = GetChildWindow("upgradewindow", -1)) {
        if (window != this) {
            // Only the enabled bit changes; the window's other flags are kept.
            unsigned flags = window->GetFlags() & ~TWindow::kWindowEnabled;
            window->SetFlags(on ? flags | TWindow::kWindowEnabled : flags);
        }
    }
}

// Stars count in endless games and, with two players, in multiplayer mode 0, which EnterGameOver
// treats as the team game. Career levels do without them.
bool TGame::UseStars() {
    if (!gSettings) {
        return false;
    }
    if (gSettings->MultiPlayerGame(true)) {
        return gSettings->mMultiplayerMode == 0;
    }
    return gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode;
}

// Games without stars are held at 1. Otherwise a reset copies the level manager's count, and a
// call without reset leaves the present count untouched.
void TGame::SetupStars(bool reset) {
    if (!mGameData) {
        return;
    }
    if (!UseStars()) {
        mGameData->mState.mStars = 1;
    } else if (reset && mGameData->mLevelManager) {
        mGameData->mState.mStars = mGameData->mLevelManager->mState.mStars;
    }
}
