#include "stations/game_lua_api.h"

TGameLuaAPI* TGameLuaAPI::sInstance = nullptr;

TGameLuaAPI* TGameLuaAPI::CreateInstance() {
    if (!sInstance) {
        new TGameLuaAPI(nullptr);
    }
    return sInstance;
}

void TGameLuaAPI::DestroyInstance() { delete sInstance; }

TGameLuaAPI::TGameLuaAPI(TScript* script) : mScript(script) { sInstance = this; }

TGameLuaAPI::~TGameLuaAPI() {
    if (sInstance == this) {
        sInstance = nullptr;
    }
}
