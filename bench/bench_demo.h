// The platform of the benchmarks that play on the demo: the project's own asset folder, the
// player's files in a scratch folder removed when the binary ends, and an 800 x 600 display.
// Made once for the binary and kept to the end (the window and the renderer outlive every
// benchmark); null without an X display.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "profile/settings.h"

namespace qzbench {

class TDemoScratch {
public:
    explicit TDemoScratch(char const* name) {
        std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
        if (mkdtemp(pattern.data())) {
            mPath = pattern;
        }
    }
    ~TDemoScratch() {
        if (!mPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    }
    TDemoScratch(TDemoScratch const&) = delete;
    TDemoScratch& operator=(TDemoScratch const&) = delete;

    std::string mPath;
};

inline TPlatform* OpenDemoPlatform(std::string const& scratch) {
    if (scratch.empty() || !getenv("DISPLAY")) {
        return nullptr;
    }
    TPlatformFolders folders;
    folders.mResource = QZ_ASSET_ROOT;
    folders.mUser = scratch + "/user";
    folders.mCommon = scratch + "/common";
    folders.mDesktop = scratch + "/desktop";
    for (std::string const& f : {folders.mUser, folders.mCommon, folders.mDesktop}) {
        std::filesystem::create_directories(f);
    }
    TPlatform* platform = new TPlatform(new TPlatformData(folders, nullptr));
    platform->SetDisplay(800, 600, false);
    return platform;
}

// The binary's one demo platform; its scratch folder is named after the benchmark.
inline TPlatform* DemoPlatform(char const* name) {
    static TDemoScratch sScratch(name);
    static TPlatform* sPlatform = OpenDemoPlatform(sScratch.mPath);
    return sPlatform;
}

// The player profile over the demo platform (the test build's preferences key).
inline TSettings* DemoProfile() {
    TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
    return TSettings::CreateSettings();
}

// QZ_BENCH_LEVEL="restaurant:index" (the index counting from 0), when set, in place of the
// restaurant and level a benchmark measures by default.
inline void ChosenLevel(std::string* restaurant, int* level) {
    char const* other = getenv("QZ_BENCH_LEVEL");
    std::string const text = other ? other : "";
    size_t const colon = text.find(':');
    if (colon != std::string::npos) {
        *restaurant = text.substr(0, colon);
        *level = atoi(text.c_str() + colon + 1);
    }
}

}  // namespace qzbench
