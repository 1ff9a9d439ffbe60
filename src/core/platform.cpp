// Stand-in until the platform facade exists: a plain table of configuration values.
#include "core/platform.h"

#include <map>

namespace {

std::map<str, str>& ConfigMap() {
    static std::map<str, str> sConfig;
    return sConfig;
}

}  // namespace

str TPlatform::GetConfig(str key, str defaultValue) {
    auto it = ConfigMap().find(key);
    return it == ConfigMap().end() ? defaultValue : it->second;
}

void TPlatform::SetConfig(str key, str value) { ConfigMap()[key] = value; }
