// Stand-in for the window style: typed reads of the window's own Lua table only (no default
// style, no inheritance), for the placement of windows.
#pragma once

#include "core/lua_compat.h"
#include "core/lua_table.h"
#include "core/str.h"

class TWindowStyle {
public:
    explicit TWindowStyle(TLuaTable* table) : mTable(table) {}
    virtual ~TWindowStyle() {}

    double GetNumber(str key, double defaultValue) {
        return mTable ? mTable->GetNumber(key.c_str(), defaultValue) : defaultValue;
    }
    int GetInt(str key, int defaultValue) {
        return qzLuaNumberTo<int>(GetNumber(key, defaultValue));
    }
    str GetString(str key, str defaultValue) {
        return mTable ? mTable->GetString(key.c_str(), defaultValue) : defaultValue;
    }
    bool GetBool(str key, bool defaultValue) {
        return mTable ? mTable->GetBoolean(key.c_str(), defaultValue) : defaultValue;
    }

private:
    TLuaTable* mTable;  // not owned
};
