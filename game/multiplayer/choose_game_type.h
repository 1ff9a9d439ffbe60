// The two-player game-type chooser.
#pragma once

// STAND-IN until the chooser and its level scan exist: no two-player levels are scanned,
// and there is none to release. The real class replaces this file.
class TChooseGameType {
public:
    // Loads the next two-player level; false once the scan is complete.
    static bool PreLoadLevels();
    static void ReleaseLevels();
};
