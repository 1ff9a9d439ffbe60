// Stand-in until the platform facade exists: only the configuration calls made so far.
#pragma once

#include "core/str.h"

class TPlatform {
public:
    static str GetConfig(str key, str defaultValue);
    static void SetConfig(str key, str value);
};
