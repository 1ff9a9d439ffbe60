/*
 * Takes the program from start-up through its event loop to shutdown. RunStartUp and Shutdown walk
 * tables of named steps without parameters, and the order of the entries matters because later
 * steps use what earlier ones made. Main checks that the first script opened something, then lets
 * TGameLoop do its regular work before each event and decide whether that event ends the loop. All
 * endings go through RunQuitPath, which closes the windows before Shutdown frees the shared
 * objects. File-level variables carry the command line, the exit status and the shutdown flag
 * between these functions.
 */
#include "frontend/game_main.h"

#include <cstdlib>

#include "base/debug.h"
#include "editors/level_editor.h"
#include "files/file.h"
#include "files/prefs.h"
#include "files/string_table.h"
#include "frontend/cursor.h"
#include "frontend/game_window_types.h"
#include "frontend/login.h"
#include "frontend/lua_functions.h"
#include "frontend/main_menu_music.h"
#include "frontend/preloader.h"
#include "frontend/my_diner_downloader.h"
#include "frontend/ui_utilities.h"
#include "graphics/texture.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "multiplayer/chat_window.h"
#include "multiplayer/multiplayer.h"
#include "people/clothing.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/ram_animation.h"
#include "play/game.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/game_lua_api.h"
#include "ui/message.h"
#include "ui/screen.h"
#include "ui/scrolled_window.h"
#include "ui/slider.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

char const* const TGameLoop::kCloseConfirmScript = "scripts/closeconfirm.lua";

namespace {

char const kFirstScreenScript[] = "scripts/mainloop.lua";
char const kRootScreenName[] = "splashscreen";
// The first screen's pictures: the loading card over the main menu's room
// ("scripts/loading.lua"). GameMainTest holds them to the script: after the start-up none may
// be left untaken.
char const* const kFirstScreenPictures[] = {
    "images/mainmenu_background.png",
    "images/loading_card.png",
};

// Steps take no arguments, so RunStartUp leaves the command line here for KeepCommandLine. Only
// the pointer is kept: the caller's text must stay alive.
char const* sCommandLine = nullptr;
int sExitStatus = 0;
// Set once the shutdown steps have run and cleared by RunStartUp, so each start is matched by one
// shutdown.
bool sShutDown = false;
TStartUpPreloadsDropped sPreloadsDropped;

TWindowManager* Windows() { return TWindowManager::GetInstance(); }

// Can be null outside the profile's lifetime, so the event loop tests it before use.
TSettings* Profile() { return TSettings::GetInstance(); }

void PostEmptyMessage(int type) {
    if (TWindowManager* windows = Windows()) {
        windows->PostWindowMessage(new TMessage(type, str(""), nullptr));
    }
}

// Start-up.

void KeepCommandLine() { gCmdLine = sCommandLine; }

void SetWindowTitle() {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    if (strings) {
        platform->SetWindowTitle(strings->GetString("windowtitle_single", "", "", "", "", ""));
    }
}

// The profile saves as it is made, but nothing reaches the player's folder before the window
// is open: a start without a display ends there and leaves the folder as it found it.
void CreateProfile() {
    // The hold must come before the settings are made, since making them already saves.
    // ApplyDisplayAndSound ends it.
    TPrefs::HoldSaves(true);
    TSettings::CreateSettings();
}

void CreateLogin() { TLogin::GetInstance()->Register(); }

// Uses the profile without a test, so the "profile" step must have run.
void KnowDownloadedFiles() { Profile()->UpdateDownloadedFiles(false); }

void CreateCatalogue() { TRestaurantInfo::GetInstance(); }

void ApplyDisplayAndSound() {
    Profile()->InitGameToSettings();
    // Saves are let through only after the settings have been applied to the display.
    TPrefs::HoldSaves(false);
}

void CreateMultiplayer() { TMultiplayer::CreateInstance(); }

void ReleaseMultiplayer() {
    TMultiplayer::Release();
    // A chat container saved off and never adopted again belongs to no screen.
    TChatWindow::DestroySavedChatWindow();
}

void CreateGameLuaState() { TGameLuaAPI::CreateInstance(); }

void RegisterEngineTypes() {
    TSlider::Register();
    TScrolledWindow::Register();
    TRestaurantSettings::Register();
    TChatWindow::Register();
}

void KeepRootUncleared() {
    if (TScreen* root = Windows() ? Windows()->GetScreen() : nullptr) {
        root->mNoClear = true;
    }
}

void NameRootScreen() {
    // Names whichever window is on top, so this step runs before the first script can open another
    // one over the root.
    if (TWindow* top = Windows() ? Windows()->GetTopModalWindow() : nullptr) {
        top->SetName(kRootScreenName);
    }
}

void RunFirstScreenScript() {
    TWindowManager* windows = Windows();
    // Returning without a screen is enough to end the game: Main finds nothing open and sets the
    // exit status to 1.
    if (!TFile::Exists(kFirstScreenScript)) {
        WriteDbg("The front end script %s is missing (no assets, or damaged ones)",
                 kFirstScreenScript);
        return;
    }
    if (windows && windows->GetScript()) {
        windows->GetScript()->RunScript(kFirstScreenScript);
    }
}

// The first call also creates the cursor, whose constructor already shows the arrow; SetState
// matters when a cursor exists in another state.
void ShowCursor() { TCursor::GetInstance(true)->SetState(TCursor::arrow); }

void RegisterShutdownAtExit() {
    // Outlives a single start, so a second RunStartUp does not register Shutdown twice. When
    // atexit fails the flag stays false and the next start tries again.
    static bool sRegistered = false;
    if (!sRegistered) {
        sRegistered = std::atexit(&Shutdown) == 0;
    }
}

// Shutdown.

void ReleaseLogin() { delete TLogin::GetInstance(); }

void CreateClothing() { TClothing::GetInstance(); }

}  // namespace

void QuillomereInit() {
    TPlatform::SetConfig(TPlatform::kGameName, "Zarnoby4Pellmoor");
    TPlatform::SetConfig(TPlatform::kQZGameHandle, "zarnoby-pellmoor");
    TPlatform::SetConfig("texture_rectangle", "1");
}

// Some entries depend on their place. "profile" comes before "downloaded files" and "display and
// sound", which use it untested, and saves are held from the one to the other. "root named" comes
// before "first screen script", which may put another window on top.
std::vector<TGameStep> const& StartUpSteps() {
    static std::vector<TGameStep> const sSteps = {
        {"command line", &KeepCommandLine},                                          // 1
        {"settings key", &SetSettingsKey},                                           // 2
        {"window title", &SetWindowTitle},                                           // 3
        {"profile", &CreateProfile},                                                 // 4
        {"login", &CreateLogin},                                                     // 5
        {"downloaded files", &KnowDownloadedFiles},                                  // 6
        {"restaurant catalogue", &CreateCatalogue},                                  // 7
        {"display and sound", &ApplyDisplayAndSound},                                // 8
        {"customer animations", &TCustomerAnimationManager::Initialize},             // 9
        {"two-player singleton", &CreateMultiplayer},                                // 10
        {"game Lua state", &CreateGameLuaState},                                     // 11
        {"clothing catalogue", &CreateClothing},                                     // 12
        {"window utilities", &UIUtilities::RegisterUtilities},                       // 13
        {"engine window types", &RegisterEngineTypes},                               // 14
        {"root never cleared", &KeepRootUncleared},                                  // 15
        {"game window types", &RegisterGameWindowTypes},                             // 16
        {"game Lua globals", &BindGameLuaGlobals},                                   // 17
        {"in-game loader", &TInGameLoader::Register},                                // 18
        {"customer colours", &TCustomerSettings::LoadCustomerColors},                // 19
        {"root named", &NameRootScreen},                                             // 20
        {"first screen script", &RunFirstScreenScript},                              // 21
        {"cursor", &ShowCursor},                                                     // 22
        {"shutdown at exit", &RegisterShutdownAtExit},                               // 23
    };
    return sSteps;
}

// This is not the start-up table reversed. The profile goes last, so that the steps before it can
// still reach it.
std::vector<TGameStep> const& ShutdownSteps() {
    static std::vector<TGameStep> const sSteps = {
        {"menu music", &TMainMenuMusic::StopMainMenuMusic},                          // 1
        {"restaurant settings", &TRestaurantSettings::Release},                      // 2
        {"clothing catalogue", &TClothing::Release},                                 // 3
        {"two-player singleton", &ReleaseMultiplayer},                               // 4
        {"customer animations", &TCustomerAnimationManager::Release},                // 5
        {"game Lua state", &TGameLuaAPI::DestroyInstance},                           // 6
        {"restaurant catalogue", &TRestaurantInfo::Release},                         // 7
        {"preloaded assets", &Preloader_FreeAllAssets},                              // 8
        {"animation cache", &TRamAnimation::ClearCache},                             // 9
        {"cursor", &TCursor::Release},                                               // 10
        {"login", &ReleaseLogin},                                                    // 11
        {"profile", &TSettings::DeleteSettings},                                     // 12
    };
    return sSteps;
}

// Either sign is enough: a window on top of the root, or a child inside it. Without a window
// manager or a root the answer is no.
bool AScreenIsOpen() {
    TWindowManager* windows = Windows();
    TScreen* root = windows ? windows->GetScreen() : nullptr;
    if (!root) {
        return false;
    }
    return windows->GetTopModalWindow() != root || !root->GetChildren().empty();
}

void TGameLoop::BeforeEvent() {
    TWindowManager* windows = Windows();
    TPlatform* platform = TPlatform::GetInstance();
    // The heartbeat is posted only while the root itself is the top modal window; with another one
    // above it, mLastHeartbeat stays as it is. The first pass after that window closes may
    // therefore post at once.
    if (windows && platform && windows->GetTopModalWindow() == windows->GetScreen()) {
        unsigned now = platform->Timer();
        // The unsigned difference survives a wrap of the timer: from 4294967290 to 10 is 16 ms.
        if (now - mLastHeartbeat > kHeartbeatMs) {
            PostEmptyMessage(0);
            mLastHeartbeat = now;
        }
    }
    // The profile and the downloader are updated on every pass, whether or not a heartbeat was
    // due.
    if (TSettings* profile = Profile()) {
        profile->Update();
    }
    TMyDinerDownloader::Update();
}

// Returns false to end the loop. Before that it records in mEndedByQuitEvent which kind of event
// did so, for RunQuitPath to read.
bool TGameLoop::HandleEvent(TEvent* event) {
    TWindowManager* windows = Windows();
    if (event->type == TEvent::kQuit) {
        mEndedByQuitEvent = true;
        return false;
    }
    // While gInQuitCofirm is set, a close request opens no second confirmation and is handled like
    // any other event.
    if (event->type == TEvent::kCloseRequest && !gInQuitCofirm) {
        if (!gAllowQuitConfirm) {
            // An open level editor saves its level before the windows close.
            if (TLevelEditor* editor = TWindow::GetCast<TLevelEditor>(
                    UIUtilities::FindUnderRoot("leveleditorwindow"))) {
                editor->SaveLevelData();
            }
            // False makes RunQuitPath look for a running game in every case, without asking
            // CurrentlyInGame first.
            mEndedByQuitEvent = false;
            return false;
        }
        // The loop goes on after the question is put, and the close request still reaches the
        // windows below.
        if (windows) {
            windows->RunScript(windows->GetTopModalWindow(), kCloseConfirmScript);
        }
    }
    TSettings* profile = Profile();
    if (event->type == TEvent::kFullscreenToggled && profile) {
        profile->UpdateFullScreen();
    }
    // A parameter of 0 means that the program lost activation; gaining it posts nothing.
    if (event->type == TEvent::kActivate && event->parameter == 0) {
        PostEmptyMessage(kDeactivatedMessage);
    }
    if (profile) {
        profile->CurrentScreenMetric();
        profile->UpdateSessionTime();
    }
    // The windows get the event last, after the profile has taken in a display change.
    if (windows) {
        windows->HandleEvent(event);
    }
    return true;
}

void RunQuitPath(bool fromQuitEvent) {
    // After a quit event the game window is looked up only when a game is running; the other
    // endings look it up each time.
    if (!fromQuitEvent || CurrentlyInGame()) {
        TScreen* root = Windows() ? Windows()->GetScreen() : nullptr;
        TWindow* found = root ? root->GetChildWindow("maingamewindow", -1) : nullptr;
        if (TGame* game = TWindow::GetCast<TGame>(found)) {
            // The game is a window below the root, so it has to quit before CloseAllWindows.
            game->QuitGame(true);
        }
    }
    // Windows may still use the shared objects, so they close before Shutdown releases them.
    UIUtilities::CloseAllWindows();
    Shutdown();
}

void Shutdown() {
    // RunQuitPath calls this first and the exit handler calls it again; the second call finds the
    // flag set and does nothing.
    if (sShutDown) {
        return;
    }
    for (TGameStep const& step : ShutdownSteps()) {
        step.run();
    }
    sShutDown = true;
}

int GameExitStatus() { return sExitStatus; }

void RunStartUp(char const* commandLine) {
    sCommandLine = commandLine;
    // Resetting the flag and the status lets the program start again in the same process.
    sShutDown = false;
    sExitStatus = 0;
    // The first screen script plays the menu's music and shows the loading card: they decode
    // meanwhile, while the window and its context are made. What it did not take is dropped.
    TMainMenuMusic::PreloadMainMenuMusic();
    for (char const* picture : kFirstScreenPictures) {
        TTexture::PreloadImage(picture);
    }
    for (TGameStep const& step : StartUpSteps()) {
        step.run();
    }
    // Only now has the first screen script had its chance to take the preloads. The results are
    // kept for StartUpPreloadsDropped.
    sPreloadsDropped.sounds = TSound::DropPreloads();
    sPreloadsDropped.pictures = TTexture::DropPreloads();
}

TStartUpPreloadsDropped StartUpPreloadsDropped() { return sPreloadsDropped; }

void Main(TPlatform* platform, char const* commandLine) {
    RunStartUp(commandLine);
    // Tested once, straight after start-up: the loop below does not end merely because nothing is
    // open.
    if (!AScreenIsOpen()) {
        // A black window that waits to be closed, then reports success, would hide the fault.
        WriteDbg("The front end script %s failed before anything was shown; the game ends",
                 kFirstScreenScript);
        // GameExitStatus reports this after Main returns; a run that reaches the loop keeps the 0
        // from RunStartUp.
        sExitStatus = 1;
        RunQuitPath(false);
        return;
    }
    TGameLoop loop;
    TEvent event;
    for (;;) {
        // Runs before the next event is fetched, so the regular work does not depend on what kind
        // of event arrives.
        loop.BeforeEvent();
        platform->GetEvent(&event);
        if (!loop.HandleEvent(&event)) {
            break;
        }
    }
    // Read after the loop, when the event that ended it has set the flag.
    RunQuitPath(loop.EndedByQuitEvent());
}
