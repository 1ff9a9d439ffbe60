#include "stations/station.h"

#include "base/str.h"
#include "lua/script.h"
#include "stations/game_lua_api.h"

uint16_t IStation::mStationIdCounter = 0;
int IStation::sOutsideWorld = 0;

namespace {

// Without the game's Lua state the notice is skipped; a Lua error is the Lua layer's to report.
void Notice(str const& text) {
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    if (api && api->GetScript()) {
        api->GetScript()->DoLuaString(text, -1, 0);
    }
}

}  // namespace

IStation::IStation()
    : mClickCount(0),
      mStationId(sOutsideWorld > 0 ? kOutsideWorldId : mStationIdCounter++),
      mInWorld(sOutsideWorld == 0) {
    if (mInWorld) {
        Notice(str::getFormatted("CreateStation(%d);", int(mStationId)));
    }
}

IStation::~IStation() {
    if (mInWorld) {
        Notice(str::getFormatted("DestroyStation(%d)", int(mStationId)));
    }
}
