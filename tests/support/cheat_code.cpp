#include "support/cheat_code.h"

#include <map>

#include "base/encrypt.h"
#include "base/identifiers.h"
#include "frontend/lua_functions.h"
#include "platform/config.h"
#include "platform/platform.h"

namespace qztest {

namespace {

// The name the command line's cheat code is stored under in the configuration.
char const kCheatCodeKey[] = "cheatcode";

// Puts the configuration back as it was when made.
class TConfigKept {
public:
    TConfigKept() : mSaved(TConfig::mConfigMap) {}
    ~TConfigKept() { TConfig::mConfigMap = mSaved; }
    TConfigKept(TConfigKept const&) = delete;
    TConfigKept& operator=(TConfigKept const&) = delete;

private:
    std::map<str, str> mSaved;
};

}  // namespace

std::string MachineCheatCode() {
    TConfigKept kept;
    // The key exactly as the game sets it at start-up.
    SetSettingsKey();
    str key = TPlatform::GetConfig(TPlatform::kEncryptionKey, "");
    str code = TEncrypt(key).EncryptStr(qzGetComputerId());
    return code.c_str();
}

bool EngineAcceptsCheatCode(std::string const& code) {
    TConfigKept kept;
    TConfig::mConfigMap.clear();
    // The order of the game's start-up: the id, then the command line's code, then the key.
    TPlatform::SetConfig(TPlatform::kComputerId, qzGetComputerId());
    TPlatform::SetConfig(kCheatCodeKey, code.c_str());
    SetSettingsKey();
    return TPlatform::IsEnabled(TPlatform::kCheatMode);
}

}  // namespace qztest
