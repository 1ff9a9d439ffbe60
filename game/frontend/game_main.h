// The game's own start, event loop and end: the configuration hook the process entry calls
// before any engine object exists, the main function the engine's shell calls once, and the
// shutdown that releases the game's singletons (also registered to run at exit).
#pragma once

#include <cstddef>
#include <vector>

#include "base/event.h"

class TPlatform;

// The game name, the game handle and the texture option, before the platform exists.
void QuillomereInit();
// Start-up, the event loop until the player quits, then the way out.
void Main(TPlatform* platform, char const* commandLine);
// Releases the game's singletons in their fixed order, the profile last; later calls do
// nothing.
void Shutdown();
// What the process returns: 1 when the first screen script opened no screen, else 0.
int GameExitStatus();

// One step of the start-up or of Shutdown, named for the order checks.
struct TGameStep {
    char const* name;
    void (*run)();
};
// The start-up steps in their order; Main runs them all, then the loop.
std::vector<TGameStep> const& StartUpSteps();
// The steps of Shutdown in their order (without its once-only flag).
std::vector<TGameStep> const& ShutdownSteps();
// Runs the start-up steps for this command line; a Shutdown after it releases again.
void RunStartUp(char const* commandLine);
// What the last RunStartUp decoded ahead for the first screen and then threw away untaken.
struct TStartUpPreloadsDropped {
    size_t sounds = 0;
    size_t pictures = 0;
};
TStartUpPreloadsDropped StartUpPreloadsDropped();
// Whether the start-up left a screen open above the root screen.
bool AScreenIsOpen();

// The passes of the event loop; its one piece of state is the time of the last heartbeat.
class TGameLoop {
public:
    static constexpr unsigned kHeartbeatMs = 500;
    static constexpr int kDeactivatedMessage = 1000;
    static char const* const kCloseConfirmScript;

    // Before the event is taken: the heartbeat and the profile's and downloader's updates.
    void BeforeEvent();
    // The event's handling, last of all by the window manager; false when the loop ends,
    // and the quit path is due.
    bool HandleEvent(TEvent* event);
    // The loop ended on a quit event (not on a close request).
    bool EndedByQuitEvent() const { return mEndedByQuitEvent; }

private:
    unsigned mLastHeartbeat = 0;
    bool mEndedByQuitEvent = false;
};

// The way out of the loop: a running level is told it was quit (from a quit event only while
// a game is open), every window closes, and Shutdown runs.
void RunQuitPath(bool fromQuitEvent);
