// Stand-in for the game's Lua interface, which is built later: its life as a singleton and
// a Reset that only counts its calls; the real class replaces it and keeps the calls.
#pragma once

class TGameLuaAPI {
public:
    static TGameLuaAPI* CreateInstance();
    // Null until created.
    static TGameLuaAPI* GetInstance() { return sInstance; }
    static void DestroyInstance();

    void Reset() { ++mResets; }
    int GetResetCount() const { return mResets; }

private:
    TGameLuaAPI() : mResets(0) {}

    int mResets;

    static TGameLuaAPI* sInstance;
};
