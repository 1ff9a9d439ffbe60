// Process entry of the game.
#include <cstdio>

#include "qz_version.h"

int main(int, char**) {
    fprintf(stderr, "%s %s\n", QZ_GAME_HANDLE, QZ_VERSION);
    return 0;
}
