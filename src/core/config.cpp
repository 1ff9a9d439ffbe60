/*
 * Keeps configuration values as text in one process-wide map and defines the names of the known
 * keys. What SetConfig stores, GetConfig reads back, and IsEnabled builds on GetConfig to treat a
 * value as a switch. One key also acts outside the map: setting it turns on a flag of the text
 * layout.
 */
#include "core/config.h"

#include "core/platform.h"
#include "core/text_graphic.h"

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

}  // namespace

str TPlatform::GetConfig(str key, str defaultValue) {
    std::map<str, str>::const_iterator it = TConfig::mConfigMap.find(key);
    // Looking up with find keeps a read from inserting the key, and a stored value wins over the
    // default even when it is empty.
    return it == TConfig::mConfigMap.end() ? defaultValue : it->second;
}

void TPlatform::SetConfig(str key, str value) {
    TConfig::mConfigMap[key] = value;
    if (key == kLegacyLineWrap) {
        // Whatever the value: nothing turns it off again.
        TTextGraphic::mLegacyLineWrap = true;
    }
}

// Other nonzero numbers count as well as 1, so "2" enables the key and "0" does not.
bool TPlatform::IsEnabled(str key) { return GetConfig(key, "").to_int() != 0; }
