// Process entry of the game.
#include "core/event.h"
#include "core/platform.h"
#include "core/window_manager.h"

namespace {

constexpr unsigned kDisplayWidth = 800;
constexpr unsigned kDisplayHeight = 600;

// Stand-in for the game's configuration hook: nothing is stored before start-up yet.
void QuillomereInit() {}

// The game's main function: the window, then the game's loop until the window is closed.
// There are no screens yet, so the window stays black.
void Main(TPlatform* platform, char const*) {
    platform->SetDisplay(kDisplayWidth, kDisplayHeight, false);
    TEvent event;
    do {
        platform->GetEvent(&event);
        if (event.type == TEvent::kCloseRequest) {
            platform->Exit(0);
        }
        platform->GetWindowManager()->HandleEvent(&event);
    } while (event.type != TEvent::kQuit);
}

}  // namespace

int main(int argc, char** argv) {
    QuillomereInit();
    KorvanithExec(argc, argv, Main, false);
    return 0;
}
