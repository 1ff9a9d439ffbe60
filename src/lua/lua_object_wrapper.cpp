/*
 * Keeps a Lua value reachable through a registry entry keyed by the object's address. Construction
 * takes the value off the stack through Anchor; tests and conversions push it, look at it and pop
 * it. The copy constructor pushes the other object's value first, so that Anchor finds it on top.
 */
#include "lua/lua_object_wrapper.h"

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* L) : mState(L), mMainThread(qzLuaMainThread(L)) {
    Anchor();
}

TLuaObjectWrapper::TLuaObjectWrapper(TLuaObjectWrapper const& other)
    : mState(other.mState), mMainThread(other.mMainThread) {
    other.Push();
    Anchor();
}

TLuaObjectWrapper::~TLuaObjectWrapper() {
    lua_checkstack(mMainThread, 2);
    lua_pushlightuserdata(mMainThread, this);
    lua_pushnil(mMainThread);
    lua_rawset(mMainThread, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Anchor() {
    lua_checkstack(mState, 2);
    // With an empty stack nil is anchored, so the insert below has a value to work on.
    if (lua_gettop(mState) == 0) {
        lua_pushnil(mState);
    }
    lua_pushlightuserdata(mState, this);
    // lua_rawset expects the key beneath the value.
    lua_insert(mState, -2);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push() const {
    lua_checkstack(mState, 2);
    lua_pushlightuserdata(mState, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(mState, LUA_REGISTRYINDEX);
}

bool TLuaObjectWrapper::IsString() const {
    Push();
    bool result = lua_isstring(mState, -1) != 0;
    lua_pop(mState, 1);
    return result;
}

bool TLuaObjectWrapper::IsNumber() const {
    Push();
    bool result = lua_isnumber(mState, -1) != 0;
    lua_pop(mState, 1);
    return result;
}

bool TLuaObjectWrapper::IsTable() const {
    Push();
    bool result = lua_istable(mState, -1);
    lua_pop(mState, 1);
    return result;
}

str TLuaObjectWrapper::AsString() const {
    Push();
    size_t length = 0;
    // Converting a number changes only the pushed copy, so the anchored value keeps its type.
    char const* text = lua_tolstring(mState, -1, &length);
    str result = text ? str(text, length) : str();
    lua_pop(mState, 1);
    return result;
}
