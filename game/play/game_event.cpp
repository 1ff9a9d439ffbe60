/*
 * Defines the one event counter shared by the program, from 0.
 */
#include "play/game_event.h"

uint32_t TGameEvent::mEventNumCounter = 0;
