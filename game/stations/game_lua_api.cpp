#include "stations/game_lua_api.h"

TGameLuaAPI* TGameLuaAPI::sInstance = nullptr;

TGameLuaAPI* TGameLuaAPI::CreateInstance() {
    if (!sInstance) {
        sInstance = new TGameLuaAPI();
    }
    return sInstance;
}

void TGameLuaAPI::DestroyInstance() {
    delete sInstance;
    sInstance = nullptr;
}
