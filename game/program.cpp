// Process entry of the game.
#include "base/debug.h"
#include "base/event.h"
#include "files/file.h"
#include "platform/platform.h"
#include "ui/window_manager.h"

namespace {

constexpr unsigned kDisplayWidth = 800;
constexpr unsigned kDisplayHeight = 600;
// Runs the screens of the front end; it ends the program when its main menu closes.
char const kFrontEndScript[] = "scripts/mainloop.lua";

// Stand-in for the game's configuration hook: nothing is stored before start-up yet.
void QuillomereInit() {}

// The game's main function until the game's own exists: the window, the front end's script
// on the root screen, then the events until the program is asked to end.
void Main(TPlatform* platform, char const*) {
    platform->SetDisplay(kDisplayWidth, kDisplayHeight, false);
    TWindowManager* windows = platform->GetWindowManager();
    if (TFile::Exists(kFrontEndScript)) {
        windows->RunScript(windows->GetTopModalWindow(), kFrontEndScript);
    } else {
        WriteDbg("The front end script %s is missing; the window stays empty", kFrontEndScript);
    }
    TEvent event;
    do {
        platform->GetEvent(&event);
        if (event.type == TEvent::kCloseRequest) {
            platform->Exit(0);
        }
        windows->HandleEvent(&event);
    } while (event.type != TEvent::kQuit);
}

}  // namespace

int main(int argc, char** argv) {
    QuillomereInit();
    KorvanithExec(argc, argv, Main, false);
    return 0;
}
