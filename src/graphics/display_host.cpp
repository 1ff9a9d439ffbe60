/*
 * Keeps the installed display host; SetInstance swaps it without deleting either.
 */
#include "graphics/display_host.h"

TDisplayHost* TDisplayHost::mInstance = nullptr;

TDisplayHost* TDisplayHost::SetInstance(TDisplayHost* host) {
    TDisplayHost* previous = mInstance;
    mInstance = host;
    return previous;
}
