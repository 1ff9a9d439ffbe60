// The configuration's storage: one process-wide ordered map of text values, reached through
// the static configuration operations of TPlatform.
#pragma once

#include <map>

#include "core/str.h"

class TConfig {
public:
    // Keys in byte order. Emptied once, when the platform is destroyed.
    static std::map<str, str> mConfigMap;
};
