// Read access to a Lua table from native code, field by field with a default for each field.
// The handle keeps the table alive; every read leaves the stack as it found it. Reads never
// raise a Lua error: a handle on a value that is not a table reads as an empty table, and a
// metamethod that fails reads as nil (with a debug line).
#pragma once

#include "base/color.h"
#include "base/str.h"
#include "lua/lua_object_wrapper.h"

class TLuaTable : public TLuaObjectWrapper {
public:
    // Anchors the value on top of the stack and pops it; its type is not tested.
    explicit TLuaTable(lua_State* L) : TLuaObjectWrapper(L) {}
    TLuaTable(TLuaObjectWrapper const& other) : TLuaObjectWrapper(other) {}

    // Pushes the field (lua_gettable: metamethods apply) and returns true; when the field is
    // nil pushes nothing and returns false.
    bool PushValue(double index);
    bool PushValue(char const* key);

    // The default when the field is nil; otherwise lua_tonumber (0 when it does not convert).
    double GetNumber(double index, double defaultValue);
    double GetNumber(char const* key, double defaultValue);
    // The default when nil; otherwise lua_tostring (empty when it does not convert).
    str GetString(double index, str defaultValue);
    str GetString(char const* key, str defaultValue);
    // The default when nil; otherwise Lua truth.
    bool GetBoolean(char const* key, bool defaultValue);
    // A new handle (the caller deletes it) when the field is a table, else null.
    TLuaTable* GetTable(double index);
    TLuaTable* GetTable(char const* key);
    // The subtable at index read as {red, green, blue, alpha}; each missing component, or
    // the whole colour when there is no subtable, comes from the default.
    TColor GetColor(double index, TColor const& defaultValue);

    // One step of a traversal in lua_next order. Start with *key null. Returns a new handle
    // on the next value (the caller deletes it) and replaces *key by a handle on its key;
    // after the last pair returns null with *key deleted and cleared. A caller that stops
    // early deletes *key itself.
    TLuaObjectWrapper* GetNext(TLuaObjectWrapper** key);

    // The array size: the `n` field when it is a number, else the table's length.
    int GetSize();

    // Hands the handle to the script named by the global `_SCRIPT` of its state, which
    // deletes it at its next Resume or RunFunction or with itself. Returns false, keeping
    // the handle the caller's, when the state has no script.
    static bool DeferDelete(TLuaTable* table);

private:
    // With the key on top of the stack: replaces it by the field's value.
    void PushField();
};
