// Download packs: a file of kind K in pack P lies in "downloads/P/K/...", and the pack the game
// ships with is "_default". These free functions serve every subsystem that looks for such
// content.
#pragma once

#include "base/str.h"

// Stores in *file the next file of the kind after the one *file names (start with an empty
// text) and returns true; false when there is none left.
bool GetNextDownloadFile(str kind, str* file);

// Rebuilds the file layer's map of resources; in cheat mode also maps the developers'
// "downloadpacks" folder under "downloads/". With reloadContent the catalogue and the
// two-player levels are read again.
// The second flag has no effect.
void ScanForResources(bool reloadContent, bool flag);

// Cheat mode running from a development tree with "downloadpacks" beside the assets.
bool RunningLevelDesignerBuild();
