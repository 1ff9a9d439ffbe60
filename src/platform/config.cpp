#include "platform/config.h"

#include "base/encrypt.h"
#include "platform/platform.h"

std::map<str, str> TConfig::mConfigMap;

char const* const TPlatform::kQZGameHandle = "qzgamehandle";
char const* const TPlatform::kVerboseDebug = "verbosedebug";
char const* const TPlatform::kOverlayWindowMouseEvents = "overlaymouse";
char const* const TPlatform::kAutoMergeMask = "automergemask";
char const* const TPlatform::kUTF8Mode = "utf8mode";
char const* const TPlatform::kTextGraphicSpriteRender = "textspriterender";
char const* const TPlatform::kHiscoreAnonymous = "hiscoreanon";
char const* const TPlatform::kHiscoreLocalOnly = "hiscorelocal";
char const* const TPlatform::kEncryptionKey = "encryptionkey";
char const* const TPlatform::kGameVersion = "version";
char const* const TPlatform::kGameName = "gamename";
char const* const TPlatform::kInstallKey = "installkey";
char const* const TPlatform::kFirstPeek = "firstpeek";
char const* const TPlatform::kComputerId = "computerid";
char const* const TPlatform::kCheatMode = "cheatmode";

namespace {

char const* const kCheatCode = "cheatcode";
char const* const kLegacyLineWrap = "legacylinewrap";

// The developer cheat mode is on when the stored cheat code deciphers, under the encryption
// key, to this machine's id. The code stays stored in its enciphered form.
void EvaluateCheatMode() {
    std::map<str, str>& config = TConfig::mConfigMap;
    str code = config[kCheatCode];
    str key = config[TPlatform::kEncryptionKey];
    if (code.length() == 0 || key.length() == 0) {
        return;
    }
    str plain = TEncrypt(key).DecryptStr(code);
    str id = config[TPlatform::kComputerId];
    // A code that does not decipher gives an empty text, which must not match an empty id.
    bool match = plain.length() > 0 && plain == id;
    config[TPlatform::kCheatMode] = match ? "1" : "0";
}

}  // namespace

str TPlatform::GetConfig(str key, str defaultValue) {
    std::map<str, str>::const_iterator it = TConfig::mConfigMap.find(key);
    return it == TConfig::mConfigMap.end() ? defaultValue : it->second;
}

void TPlatform::SetConfig(str key, str value) {
    TConfig::mConfigMap[key] = value;
    if (key == kEncryptionKey || key == kCheatCode) {
        EvaluateCheatMode();
    }
    if (key == kLegacyLineWrap) {
        // Whatever the value: nothing turns it off again.
        TConfig::mLegacyLineWrap = true;
    }
}

bool TPlatform::IsEnabled(str key) { return GetConfig(key, "").to_int() != 0; }
