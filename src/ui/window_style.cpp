/*
 * Reads typed settings from a Lua style table, falling back to a global default style and then
 * along that style's parent links. The getters go through Find, which notes the stack height,
 * pushes the table and starts the search; a hit leaves the value on top to be converted. The stack
 * is then cut back to the noted height, hit or miss. A getter's default stands only when the whole
 * search finds nothing, not when a found value has an unexpected type.
 */
#include "ui/window_style.h"

#include "base/debug.h"
#include "lua/lua_table.h"
#include "lua/script.h"

namespace {

char const kDefaultStyle[] = "gCurrentDefaultStyle";
char const kParent[] = "parent";

int ProtectedGet(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// Replaces the key on top by the field of the table below it; a metamethod runs under a
// protected call, so one that fails reads as nil.
void IndexTable(lua_State* L) {
    if (!lua_getmetatable(L, -2)) {
        lua_rawget(L, -2);
        return;
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, ProtectedGet);
    // Both copies use index -3 because each push shifts the stack: the first takes the table, the
    // second the key.
    lua_pushvalue(L, -3);
    lua_pushvalue(L, -3);
    if (qzLuaPCall(L, 2, 1, 0) != 0) {
        char const* message = lua_tostring(L, -1);
        WriteDbg("Reading a style field failed: %s", message ? message : "(no message)");
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    lua_remove(L, -2);
}

// Pushes the field of the value on top: its entry when it is a table, else the global.
void PushField(lua_State* L, char const* key) {
    // Room for the key plus the function, table and key copy that IndexTable stacks up for its
    // protected call.
    lua_checkstack(L, 4);
    lua_pushstring(L, key);
    if (lua_istable(L, -2)) {
        IndexTable(L);
    } else {
        // The engine reads its globals raw.
        lua_rawget(L, LUA_GLOBALSINDEX);
    }
}

}  // namespace

bool TWindowStyle::_GetTag(char const* key, bool withDefaults) {
    return GetTag(key, withDefaults, 0);
}

// Searches the value on top of the stack. True leaves one more entry, the result; false leaves the
// stack as it was. With withDefaults the fallback is the global default style, otherwise the
// table's parent. For an empty style whose default lacks the key but has a parent holding it, the
// hit comes at depth 2.
bool TWindowStyle::GetTag(char const* key, bool withDefaults, int depth) {
    lua_State* L = mTable->GetState();
    PushField(L, key);
    // Only nil counts as missing, so an explicit false ends the search and overrides a true
    // further along.
    if (!lua_isnil(L, -1)) {
        return true;
    }
    lua_pop(L, 1);
    if (withDefaults) {
        lua_pushstring(L, kDefaultStyle);
        lua_rawget(L, LUA_GLOBALSINDEX);
    } else {
        PushField(L, kParent);
    }
    if (lua_istable(L, -1)) {
        // Bounds the recursion, since parent links may form a cycle.
        if (depth >= kMaxStyleDepth) {
            WriteDbg("Style chain deeper than %d looking up '%s'", kMaxStyleDepth, key);
        } else if (GetTag(key, false, depth + 1)) {
            lua_remove(L, -2);
            return true;
        }
    }
    lua_pop(L, 1);
    return false;
}

bool TWindowStyle::Find(str const& key, int* top) {
    if (!mTable) {
        return false;
    }
    lua_State* L = mTable->GetState();
    *top = lua_gettop(L);
    lua_checkstack(L, 2);
    mTable->Push();
    return _GetTag(key.c_str() ? key.c_str() : "", true);
}

double TWindowStyle::GetNumber(str key, double defaultValue) {
    int top = 0;
    double value = defaultValue;
    if (Find(key, &top)) {
        value = lua_tonumber(mTable->GetState(), -1);
    }
    // Without a table Find never sets top, and there is no state to restore.
    if (mTable) {
        lua_settop(mTable->GetState(), top);
    }
    return value;
}

int TWindowStyle::GetInt(str key, int defaultValue) {
    return qzLuaNumberTo<int>(GetNumber(key, defaultValue));
}

str TWindowStyle::GetString(str key, str defaultValue) {
    int top = 0;
    str value = defaultValue;
    if (Find(key, &top)) {
        value = TScript::PopString(mTable->GetState());
    }
    if (mTable) {
        lua_settop(mTable->GetState(), top);
    }
    return value;
}

TColor TWindowStyle::GetColor(str key, TColor defaultValue) {
    int top = 0;
    TColor value = defaultValue;
    if (Find(key, &top)) {
        value = TScript::PopColor(mTable->GetState());
    }
    if (mTable) {
        lua_settop(mTable->GetState(), top);
    }
    return value;
}

bool TWindowStyle::GetBool(str key, bool defaultValue) {
    int top = 0;
    bool value = defaultValue;
    if (Find(key, &top)) {
        lua_State* L = mTable->GetState();
        switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN:
            value = lua_toboolean(L, -1) != 0;
            break;
        case LUA_TNUMBER:
            // NaN is not equal to 0, so it reads as true.
            value = !(lua_tonumber(L, -1) == 0);
            break;
        case LUA_TSTRING:
            WriteDbg("PopBool used on lua string %s", lua_tostring(L, -1));
            // Even the text "true" reads as false, whatever defaultValue is.
            value = false;
            break;
        default:
            WriteDbg("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
                     lua_type(L, -1));
            value = false;
            break;
        }
    }
    if (mTable) {
        lua_settop(mTable->GetState(), top);
    }
    return value;
}

TLuaFunction* TWindowStyle::GetFunction(str key) {
    int top = 0;
    TLuaFunction* value = nullptr;
    if (Find(key, &top)) {
        // The new object is handed to the caller and not kept here; null means the key was not
        // found.
        value = new TLuaFunction(mTable->GetState());
    }
    if (mTable) {
        lua_settop(mTable->GetState(), top);
    }
    return value;
}

TLuaTable* TWindowStyle::GetTable(str key) {
    int top = 0;
    TLuaTable* value = nullptr;
    if (Find(key, &top)) {
        value = new TLuaTable(mTable->GetState());
    }
    if (mTable) {
        lua_settop(mTable->GetState(), top);
    }
    return value;
}
