// The configuration's storage: one process-wide ordered map of text values, reached through
// the static configuration operations of TPlatform.
#pragma once

#include <map>

#include "base/str.h"

class TConfig {
public:
    // Keys in byte order. Emptied once, when the platform is destroyed.
    static std::map<str, str> mConfigMap;
    // Set by the key "legacylinewrap", for the text layout above (TTextGraphic reads it).
    static inline bool mLegacyLineWrap = false;
};
