#include "stations/game_lua_api.h"

TGameLuaAPI* TGameLuaAPI::sSingleton = nullptr;

TGameLuaAPI::TGameLuaAPI(TScript* script) : mScript(script) { sSingleton = this; }

TGameLuaAPI::~TGameLuaAPI() {
    if (sSingleton == this) {
        sSingleton = nullptr;
    }
}
