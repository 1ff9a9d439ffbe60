// Handles that keep one Lua value alive while native code holds them. The value is stored in
// the registry under the handle's own address; destroying the handle clears that entry.
// A handle must be destroyed while its Lua state is open. It may outlive the coroutine it
// was made on: the entry is cleared through the state's main thread.
#pragma once

#include "base/str.h"
#include "lua/lua_compat.h"

class TLuaObjectWrapper {
public:
    // Anchors the value on top of L's stack and pops it.
    explicit TLuaObjectWrapper(lua_State* L);
    // A second handle on the same value, with an anchor of its own.
    TLuaObjectWrapper(TLuaObjectWrapper const& other);
    TLuaObjectWrapper& operator=(TLuaObjectWrapper const&) = delete;
    virtual ~TLuaObjectWrapper();

    // Pushes the anchored value on the handle's state.
    void Push() const;

    // Type tests as Lua makes them; each leaves the stack as it found it.
    bool IsString() const;  // a string or a number
    bool IsNumber() const;  // a number or a numeric string
    bool IsTable() const;
    str AsString() const;  // empty when the value does not convert

    lua_State* GetState() const { return mState; }

protected:
    lua_State* mState;

private:
    void Anchor();

    lua_State* mMainThread;
};

// A handle on a Lua function.
class TLuaFunction : public TLuaObjectWrapper {
public:
    explicit TLuaFunction(lua_State* L) : TLuaObjectWrapper(L) {}
    TLuaFunction(TLuaObjectWrapper const& other) : TLuaObjectWrapper(other) {}
};
