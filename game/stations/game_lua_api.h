// Stand-in for the game's own Lua state until the level world brings it: only the instance
// and its script, which the station notices use; GetInstance is null unless someone (so far a
// test) made one around a script of its own, which it does not own.
#pragma once

class TScript;

class TGameLuaAPI {
public:
    static TGameLuaAPI* GetInstance() { return sSingleton; }

    // Becomes the instance.
    explicit TGameLuaAPI(TScript* script);
    ~TGameLuaAPI();
    TGameLuaAPI(TGameLuaAPI const&) = delete;
    TGameLuaAPI& operator=(TGameLuaAPI const&) = delete;

    TScript* GetScript() const { return mScript; }

    TScript* mScript;

private:
    static TGameLuaAPI* sSingleton;
};
