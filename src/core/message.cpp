/*
 * Recovers engine messages from Lua values. A message travels through Lua as a userdata that holds
 * a TMessage pointer, recognised by its metatable; qzLuaToMessage checks this before it reads the
 * pointer. The wrapper uses it to present a Lua value as a message.
 */
#include "core/message.h"

#include "core/asset.h"

char const* const kMessageMetatable = "qzMessageMetatable";

int TMessage::ClassId() {
    static int const sId = qzNewClassId();
    return sId;
}

int TLuaMessageWrapper::ClassId() {
    static int const sId = qzNewClassId();
    return sId;
}

TMessage* qzLuaToMessage(lua_State* L, int index) {
    if (index < 0 && index > LUA_REGISTRYINDEX) {
        // Made absolute because the pushes below would shift a relative index: with five values on
        // the stack, -1 becomes 5.
        index = lua_gettop(L) + index + 1;
    }
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(TMessage*)) {
        return nullptr;
    }
    lua_checkstack(L, 2);
    if (!lua_getmetatable(L, index)) {
        return nullptr;
    }
    lua_pushstring(L, kMessageMetatable);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool boxed = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return boxed ? *static_cast<TMessage**>(lua_touserdata(L, index)) : nullptr;
}

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* L)
    : TMessage(kGeneric, str(), nullptr), mLuaMessage(L) {
    // Copies the identity of the boxed message, so handlers can test the wrapper's fields
    // directly. A value that holds no message stays kGeneric.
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
    lua_pop(L, 1);
    return message;
}
