/*
 * Carries window messages into and out of Lua as userdata boxes that each hold one TMessage
 * pointer. Pushing fills a box and attaches the metatable kept in the registry; that same
 * metatable is how qzLuaToMessage recognises a box and how collection deletes the message.
 * TLuaMessageWrapper works the other way, anchoring a Lua value and copying the fields of the
 * message inside.
 */
#include "ui/message.h"

#include <cstring>

#include "files/asset.h"

char const* const kMessageMetatable = "qzMessageMetatable";

namespace {

// "__gc": the value owns its message.
int DeleteMessage(lua_State* L) {
    auto** box = static_cast<TMessage**>(lua_touserdata(L, 1));
    if (box && lua_objlen(L, 1) >= sizeof(TMessage*)) {
        // The box is emptied before the deletion, so a later look at it finds null, not a dangling
        // pointer.
        TMessage* message = *box;
        *box = nullptr;
        delete message;
    }
    return 0;
}

// "__index": the message's type and name; nil for other keys.
int IndexMessage(lua_State* L) {
    TMessage* message = qzLuaToMessage(L, 1);
    if (!message) {
        return 0;
    }
    // The type is checked first because lua_tostring would also accept a number; other key types
    // fall through to nil.
    char const* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "";
    if (std::strcmp(key, "type") == 0) {
        lua_pushnumber(L, message->mType);
    } else if (std::strcmp(key, "name") == 0) {
        lua_pushstring(L, message->mName.c_str() ? message->mName.c_str() : "");
    } else {
        lua_pushnil(L);
    }
    return 1;
}

void PushMetatable(lua_State* L) {
    lua_checkstack(L, 3);
    lua_pushstring(L, kMessageMetatable);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // Either way exactly one value, the metatable, is left on the stack.
    if (lua_istable(L, -1)) {
        return;
    }
    lua_pop(L, 1);
    qzLuaRegisterMessageMetatable(L);
    lua_pushstring(L, kMessageMetatable);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

}  // namespace

void qzLuaRegisterMessageMetatable(lua_State* L) {
    lua_checkstack(L, 4);
    // The name is pushed beneath the new table, so the last rawset can file the table under it.
    lua_pushstring(L, kMessageMetatable);
    lua_newtable(L);
    lua_pushliteral(L, "__gc");
    lua_pushcfunction(L, DeleteMessage);
    lua_rawset(L, -3);
    lua_pushliteral(L, "__index");
    lua_pushcfunction(L, IndexMessage);
    lua_rawset(L, -3);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void qzLuaPushMessage(lua_State* L, TMessage* message) {
    lua_checkstack(L, 2);
    if (!message) {
        lua_pushnil(L);
        return;
    }
    *static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*))) = message;
    // The pointer is already in the box, so a collection set off from here on cannot meet an unset
    // one.
    PushMetatable(L);
    lua_setmetatable(L, -2);
}

int TMessage::ClassId() {
    static int const sId = qzNewClassId();
    return sId;
}

int TLuaMessageWrapper::ClassId() {
    static int const sId = qzNewClassId();
    return sId;
}

TMessage* qzLuaToMessage(lua_State* L, int index) {
    // Made absolute because the pushes below would shift a relative index: with five values, -1
    // becomes 5. Pseudo-indices are left alone.
    if (index < 0 && index > LUA_REGISTRYINDEX) {
        index = lua_gettop(L) + index + 1;
    }
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(TMessage*)) {
        return nullptr;
    }
    lua_checkstack(L, 2);
    // Without a metatable nothing is pushed, so there is nothing to pop.
    if (!lua_getmetatable(L, index)) {
        return nullptr;
    }
    lua_pushstring(L, kMessageMetatable);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // If the registry has no such entry, nil is compared with a table and the value is rejected.
    bool boxed = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return boxed ? *static_cast<TMessage**>(lua_touserdata(L, index)) : nullptr;
}

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* L)
    : TMessage(kGeneric, str(), nullptr), mLuaMessage(L) {
    if (TMessage* message = GetWrapped()) {
        mType = message->mType;
        mName = message->mName;
        mTarget = message->mTarget;
    }
}

TMessage* TLuaMessageWrapper::GetWrapped() const {
    lua_State* L = mLuaMessage.GetState();
    mLuaMessage.Push();
    TMessage* message = qzLuaToMessage(L, -1);
    // The message outlives the pop because the anchor still holds its Lua value.
    lua_pop(L, 1);
    return message;
}
