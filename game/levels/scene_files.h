// Reports of files that a restaurant's data names and that did not load.
#pragma once

#include "base/str.h"

// True when the logical name (options after "?" ignored) names a file as given or with one of
// the extensions the texture and animation services try.
bool SceneFileExists(str name);
// One debug line for a missing file. A file that exists was refused by the engine, which has
// already said why, so nothing more is written for it.
void ReportSceneFile(char const* what, str name);
