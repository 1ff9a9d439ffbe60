// The data-validation log of developer cheat mode: the game's data readers report what they
// found wrong through QZ_VALIDATE, the messages collect in the one log TValidate::sValidate,
// and the scripts read and edit it through six Lua globals. Outside cheat mode nothing is
// recorded.
#pragma once

#include <cstdarg>
#include <vector>

#include "base/str.h"
#include "lua/lua_bind.h"

// Adds the formatted message to the log when cheat mode is on and the condition is false.
void QZ_VALIDATE(bool condition, char const* format, ...) __attribute__((format(printf, 2, 3)));

class TValidate : public TLuaBoundObject {
public:
    // The one log of the process.
    static TValidate sValidate;

    void AddEntry(str format, va_list arguments);
    // "0.) " and the first entry, two line feeds, "1.) " and the second, ...; empty when the
    // log is.
    str GetLog();
    void ClearLog();
    bool IsEmpty();
    int GetNumEntries();
    // The empty text for an index outside the log.
    str GetEntry(int index);
    // Later entries move up; nothing for an index outside the log.
    void RemoveEntry(int index);

    // Oldest first.
    std::vector<str> mEntries;
};
