// Process entry of the game.
#include "frontend/game_main.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    QuillomereInit();
    KorvanithExec(argc, argv, Main, false);
    return GameExitStatus();
}
