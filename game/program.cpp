// Process entry of the game.
#include "base/debug.h"
#include "base/event.h"
#include "files/file.h"
#include "platform/platform.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

constexpr unsigned kDisplayWidth = 800;
constexpr unsigned kDisplayHeight = 600;
// Runs the screens of the front end; it ends the program when its main menu closes.
char const kFrontEndScript[] = "scripts/mainloop.lua";

// What main returns: a front end that could not run is a failed run, not a finished one.
int sExitStatus = 0;

// Stand-in for the game's configuration hook: nothing is stored before start-up yet.
void QuillomereInit() {}

// The game's main function until the game's own exists: the window, the front end's script
// on the root screen, then the events until the program is asked to end.
void Main(TPlatform* platform, char const*) {
    // Checked before the window opens: without its script the game has nothing to show.
    if (!TFile::Exists(kFrontEndScript)) {
        WriteDbg("The front end script %s is missing (no assets, or damaged ones); the game "
                 "cannot start", kFrontEndScript);
        sExitStatus = 1;
        return;
    }
    platform->SetDisplay(kDisplayWidth, kDisplayHeight, false);
    TWindowManager* windows = platform->GetWindowManager();
    TWindowScript* script = windows->GetScript();
    if (!windows->RunScript(windows->GetTopModalWindow(), kFrontEndScript) ||
        (script && script->HasFailed())) {
        // The Lua message, with its file and line, is on the line before.
        WriteDbg("The front end script %s failed before anything was shown; the game ends",
                 kFrontEndScript);
        sExitStatus = 1;
        return;
    }
    TEvent event;
    do {
        platform->GetEvent(&event);
        if (event.type == TEvent::kCloseRequest) {
            platform->Exit(0);
        }
        windows->HandleEvent(&event);
    } while (event.type != TEvent::kQuit);
    if (script && script->HasFailed()) {
        WriteDbg("The front end script %s failed while the game ran; the game ended with it",
                 kFrontEndScript);
        sExitStatus = 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QuillomereInit();
    KorvanithExec(argc, argv, Main, false);
    return sExitStatus;
}
