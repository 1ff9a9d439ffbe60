// TWindowStyle: typed reads of the Lua table that describes a window, with defaults and the
// window language's style inheritance. A key the window's own table lacks is looked up in the
// global "gCurrentDefaultStyle", then up that style's chain of "parent" tables; the window's
// own "parent" is not followed. A style is a short-lived view made for one window's
// initialisation; every read leaves the Lua stack as it found it.
#pragma once

#include "base/color.h"
#include "base/str.h"
#include "lua/lua_compat.h"

class TLuaFunction;
class TLuaTable;

class TWindowStyle {
public:
    // A chain of parent styles deeper than this is taken to loop and ends the search.
    static constexpr int kMaxStyleDepth = 64;

    // Keeps the handle, which it does not own.
    explicit TWindowStyle(TLuaTable* table) : mTable(table) {}
    virtual ~TWindowStyle() {}

    // A value that is neither a number nor a string holding one reads as 0.
    double GetNumber(str key, double defaultValue);
    // GetNumber truncated towards zero.
    int GetInt(str key, int defaultValue);
    // Empty for a value that does not convert to text.
    str GetString(str key, str defaultValue);
    // The value read as {r, g, b, a}; missing components are 0.
    TColor GetColor(str key, TColor defaultValue);
    // A boolean is itself, a number is true unless 0; other values are false, with a line.
    bool GetBool(str key, bool defaultValue);
    // New handles on the value, whatever its type, owned by the caller; null when absent.
    TLuaFunction* GetFunction(str key);
    TLuaTable* GetTable(str key);

    // With the table to search on top of the stack: pushes the value found and returns true,
    // else pushes nothing and returns false. withDefaults goes on to the default style,
    // otherwise to the searched table's "parent".
    bool _GetTag(char const* key, bool withDefaults);

private:
    // Pushes the window's table and looks the key up; the value is on top when true.
    bool Find(str const& key, int* top);
    bool GetTag(char const* key, bool withDefaults, int depth);

    TLuaTable* mTable;  // not owned
};
