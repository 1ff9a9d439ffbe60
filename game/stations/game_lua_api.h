// Stand-in for the game's Lua interface until the level world brings it: its life as a
// singleton (made by CreateInstance, or around a test's own script, which it does not own),
// the script the station notices run in, and a Reset that only counts its calls. The real
// class replaces it and keeps these calls.
#pragma once

class TScript;

class TGameLuaAPI {
public:
    static TGameLuaAPI* CreateInstance();
    // Null until created.
    static TGameLuaAPI* GetInstance() { return sInstance; }
    static void DestroyInstance();

    // Becomes the instance.
    explicit TGameLuaAPI(TScript* script);
    ~TGameLuaAPI();
    TGameLuaAPI(TGameLuaAPI const&) = delete;
    TGameLuaAPI& operator=(TGameLuaAPI const&) = delete;

    TScript* GetScript() const { return mScript; }
    void Reset() { ++mResets; }
    int GetResetCount() const { return mResets; }

    TScript* mScript;

private:
    int mResets = 0;

    static TGameLuaAPI* sInstance;
};
