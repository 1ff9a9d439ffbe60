/*
 * Reads Lua tables through the anchored handle, turning failures into nil, defaults or null. Typed
 * getters go through PushValue, which adds a key and lets PushField swap it for the field's value.
 * Operations that may raise an error, such as metamethods and traversal steps, run in small C
 * functions under a protected call. Subtables and traversal results become new handles, whose
 * constructors also take the values off the stack.
 */
#include "lua/lua_table.h"

#include "base/debug.h"

namespace {

int ProtectedGet(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// lua_next consumes the key and pushes a pair, or nothing at the end, so the number of results
// tells GetNext whether a pair was found.
int ProtectedNext(lua_State* L) {
    lua_settop(L, 2);
    return lua_next(L, 1) ? 2 : 0;
}

// A null key becomes nil, which a table without a metatable reads as an absent field.
void PushKey(lua_State* L, char const* key) {
    if (key) {
        lua_pushstring(L, key);
    } else {
        lua_pushnil(L);
    }
}

}  // namespace

void TLuaTable::PushField() {
    lua_State* L = mState;
    lua_checkstack(L, 4);
    Push();
    lua_insert(L, -2);
    // The table is now at -2 and the key at -1. lua_getmetatable pushes nothing when there is no
    // metatable, so the other branches find the same layout.
    if (lua_getmetatable(L, -2)) {
        // A metamethod may run Lua code that fails: read under a protected call.
        lua_pop(L, 1);
        lua_pushcfunction(L, ProtectedGet);
        // Puts the function beneath the table and key, in the order the call needs.
        lua_insert(L, -3);
        if (qzLuaPCall(L, 2, 1, 0) != 0) {
            char const* message = lua_tostring(L, -1);
            WriteDbg("Reading a Lua table field failed: %s", message ? message : "(no message)");
            lua_pop(L, 1);
            lua_pushnil(L);
        }
    } else if (lua_istable(L, -2)) {
        // The value replaces the key; removing the table beneath leaves one result, as in the
        // other branches.
        lua_rawget(L, -2);
        lua_remove(L, -2);
    } else {
        lua_pop(L, 2);
        lua_pushnil(L);
    }
}

bool TLuaTable::PushValue(double index) {
    lua_checkstack(mState, 1);
    lua_pushnumber(mState, index);
    PushField();
    if (lua_isnil(mState, -1)) {
        lua_pop(mState, 1);
        return false;
    }
    return true;
}

bool TLuaTable::PushValue(char const* key) {
    lua_checkstack(mState, 1);
    PushKey(mState, key);
    PushField();
    if (lua_isnil(mState, -1)) {
        lua_pop(mState, 1);
        return false;
    }
    return true;
}

namespace {

double PopNumber(lua_State* L) {
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

str PopString(lua_State* L) {
    size_t length = 0;
    char const* text = lua_tolstring(L, -1, &length);
    str value = text ? str(text, length) : str();
    lua_pop(L, 1);
    return value;
}

}  // namespace

double TLuaTable::GetNumber(double index, double defaultValue) {
    return PushValue(index) ? PopNumber(mState) : defaultValue;
}

double TLuaTable::GetNumber(char const* key, double defaultValue) {
    return PushValue(key) ? PopNumber(mState) : defaultValue;
}

str TLuaTable::GetString(double index, str defaultValue) {
    return PushValue(index) ? PopString(mState) : defaultValue;
}

str TLuaTable::GetString(char const* key, str defaultValue) {
    return PushValue(key) ? PopString(mState) : defaultValue;
}

bool TLuaTable::GetBoolean(char const* key, bool defaultValue) {
    if (!PushValue(key)) {
        return defaultValue;
    }
    bool value = lua_toboolean(mState, -1) != 0;
    lua_pop(mState, 1);
    return value;
}

TLuaTable* TLuaTable::GetTable(double index) {
    if (!PushValue(index)) {
        return nullptr;
    }
    if (!lua_istable(mState, -1)) {
        lua_pop(mState, 1);
        return nullptr;
    }
    return new TLuaTable(mState);
}

TLuaTable* TLuaTable::GetTable(char const* key) {
    if (!PushValue(key)) {
        return nullptr;
    }
    if (!lua_istable(mState, -1)) {
        lua_pop(mState, 1);
        return nullptr;
    }
    return new TLuaTable(mState);
}

TColor TLuaTable::GetColor(double index, TColor const& defaultValue) {
    TLuaTable* sub = GetTable(index);
    if (!sub) {
        return defaultValue;
    }
    TColor color;
    // The script's table {1, 0.5} with a default of red 0, green 0, blue 0, alpha 1 gives red 1,
    // green 0.5, blue 0, alpha 1.
    color.a = static_cast<float>(sub->GetNumber(4, defaultValue.a));
    color.b = static_cast<float>(sub->GetNumber(3, defaultValue.b));
    color.g = static_cast<float>(sub->GetNumber(2, defaultValue.g));
    color.r = static_cast<float>(sub->GetNumber(1, defaultValue.r));
    delete sub;
    return color;
}

TLuaObjectWrapper* TLuaTable::GetNext(TLuaObjectWrapper** key) {
    lua_State* L = mState;
    lua_checkstack(L, 4);
    int top = lua_gettop(L);
    lua_pushcfunction(L, ProtectedNext);
    Push();
    if (key && *key) {
        (*key)->Push();
    } else {
        lua_pushnil(L);
    }
    // The old key is already on the stack, so its handle can go; deleting it sooner would clear
    // the registry entry that Push reads.
    if (key) {
        delete *key;
        *key = nullptr;
    }
    // lua_next requires a table, and the protected call would not catch a value of another type.
    if (!lua_istable(L, -2)) {
        lua_settop(L, top);
        return nullptr;
    }
    // lua_next fails on a key that the table no longer holds; that ends the traversal.
    if (qzLuaPCall(L, 2, LUA_MULTRET, 0) != 0) {
        char const* message = lua_tostring(L, -1);
        WriteDbg("Lua table traversal failed: %s", message ? message : "(no message)");
        lua_settop(L, top);
        return nullptr;
    }
    // A pair leaves exactly two values above top; zero means the traversal has ended.
    if (lua_gettop(L) - top != 2) {
        lua_settop(L, top);
        return nullptr;
    }
    // The value lies above its key, and each constructor pops one item, so the value's handle must
    // be made first.
    auto* value = new TLuaObjectWrapper(L);
    auto* nextKey = new TLuaObjectWrapper(L);
    if (key) {
        *key = nextKey;
    } else {
        // Making the handle took the key off the stack even though the caller does not want it.
        // Without a key to resume from, each such call starts at the first pair.
        delete nextKey;
    }
    return value;
}

int TLuaTable::GetSize() {
    lua_checkstack(mState, 1);
    Push();
    int size = qzLuaGetN(mState, -1);
    lua_pop(mState, 1);
    return size;
}
