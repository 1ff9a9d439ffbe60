/*
 * Keeps the exit request, timer and build name; Exit only sets a flag and ignores its code.
 */
#include "sdl/platform_data.h"

#include "core/timer.h"
#include "qz_version.h"

void TPlatformData::Exit(int) { mExitRequested = true; }

unsigned TPlatformData::Timer() { return mTimer->GetTime(); }

str TPlatformData::GetProductName() const {
    str name = QZ_PROJECT_NAME;
    name.downcase();
    return name;
}

str TPlatformData::GetVersion() const { return mVersion.c_str(); }
