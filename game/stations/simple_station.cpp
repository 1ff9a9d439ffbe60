/*
 * Runs a station whose behaviour lives in a Lua table, stations[id], while C++ holds its sprites,
 * hit box and playing animations. Art is added into named layers first; Init then resets the
 * animations and runs the level hook, and after that clicks, visits and steps call the table's
 * hooks if it has them. Lua asks for animations by writing into activeAnimations, which Update
 * compares with what is already playing. SaveState writes the table's plain data as Lua source,
 * and RestoreState reads it back with a small parser, leaving to Lua whatever that parser refuses.
 */
#include "stations/simple_station.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/debug.h"
#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "lua/lua_bind.h"
#include "lua/script.h"
#include "people/yoz.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"

namespace {

// The texts the station runs in the game's Lua state, beside each other so that they can be
// read against the hooks the restaurant's setup writes.
char const kConstructText[] =
    "stations[%d].ordinal = %d;\nstations[%d].activeAnimations = { };\n"
    "stations[%d].PlayAnim = function (self, file, anim) \n"
    "\t\tself.activeAnimations[file] = anim;\n\tend\n";
// Replacing the table drops the requests left from an earlier level, so that Update does not play
// them again.
char const kClearAnimationsText[] = "stations[%d].activeAnimations = { };";
// active is set before OnLevelInit runs, so the hook can switch the station off for the level.
char const kLevelInitText[] =
    "local station = stations[%d];\nstation.location = {%d, %d};\nstation.active = true;\n"
    "if (not(station.OnLevelInit == nil)) then \n\tstation:OnLevelInit();\nend\n";
// The hooks run every step or click: compiled once, the whole numbers they once had printed
// into them come as the chunk's arguments.
char const kHitChunk[] =
    "local id, player, inside = ...;\nlocal station = stations[id];\n"
    "if (not(station.OnHit == nil)) then \n\tstation:OnHit(player, inside);\nend\n";
// yozs is indexed from 1, so callers pass the player number plus one.
char const kEnterChunk[] =
    "local id, n = ...;\nlocal station = stations[id];\n"
    "if (not(station.OnEnter == nil)) then \n\tstation:OnEnter(yozs[n]);\nend\n";
char const kExitChunk[] =
    "local id, n = ...;\nlocal station = stations[id];\n"
    "if (not(station.OnExit == nil)) then \n\tstation:OnExit(yozs[n]);\nend\n";
char const kUpdateChunk[] =
    "local id, ms = ...;\nlocal station = stations[id];\n"
    "if (not(station.OnUpdate == nil)) then \n\tstation:OnUpdate(ms);\nend\n";
// Plain data the saved text does not hold was set after the snapshot: it goes, so that the
// table is the saved one again. Booleans and functions are never saved and stay.
char const kRestoreText[] =
    "local station = stations[%d];\nlocal tmpTable = %s;\n"
    "if (station == nil) then return; end\n"
    "for k,v in pairs(station) do\n\tlocal t = type(v);\n"
    "\tif (tmpTable[k] == nil and (t == 'number' or t == 'string' or t == 'table')) then\n"
    "\t\tstation[k] = nil;\n\tend\nend\n"
    "for k,v in pairs(tmpTable) do\n\tstation[k] = v;\nend\n";
// kRestoreText compiled once: the id and the table the saved text builds come as arguments.
char const kRestoreChunk[] =
    "local id, tmpTable = ...;\nlocal station = stations[id];\n"
    "if (station == nil) then return; end\n"
    "for k,v in pairs(station) do\n\tlocal t = type(v);\n"
    "\tif (tmpTable[k] == nil and (t == 'number' or t == 'string' or t == 'table')) then\n"
    "\t\tstation[k] = nil;\n\tend\nend\n"
    "for k,v in pairs(tmpTable) do\n\tstation[k] = v;\nend\n";
// What a station without a table saves.
char const kEmptySave[] = "{ }";

// Passes the values to the chunk as its `...`, in the order its first line names them. There is
// room for three; further ones are dropped. Without a game script nothing runs.
void RunHook(char const* chunk, std::initializer_list<int> values) {
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    if (api && api->GetScript()) {
        lua_Number numbers[3] = {};
        int count = 0;
        for (int value : values) {
            if (count < 3) {
                numbers[count++] = lua_Number(value);
            }
        }
        api->GetScript()->RunChunk(chunk, numbers, count);
    }
}

str Folder() { return TRestaurantSettings::GetArtFolder(); }

// Guards printf-style output against a str whose c_str() is null.
char const* Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

// Null while there is no API or no script; callers then treat the station as having no table.
lua_State* GameState() {
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    TScript* script = api ? api->GetScript() : nullptr;
    return script ? script->GetState() : nullptr;
}

// Pushes stations[id]; false (nothing pushed) when `stations` or the entry is not a table.
bool PushStationTable(lua_State* L, int id) {
    lua_checkstack(L, 3);
    lua_getglobal(L, "stations");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushnumber(L, lua_Number(id));
    lua_gettable(L, -2);
    // Takes `stations` out from under the entry, so that success leaves exactly one new value on
    // the stack and the caller pops one.
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Both sides have to be zero: a box with width but no height still counts as a box.
bool IsEmpty(TRect const& r) { return r.right == r.left && r.bottom == r.top; }

// Lua's own text of a number ("%.14g") when it reads back as the same double, else enough
// digits to.
void AppendNumber(std::string& out, double value) {
    // Lua has no literal for NaN or the infinities, so they are saved as divisions.
    // TSavedTableReader refuses the parenthesis, so a text holding one is restored by Lua itself.
    if (std::isnan(value)) {
        out += "(0/0)";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "(1/0)" : "(-1/0)";
        return;
    }
    char buffer[40];
    // Whole numbers below 1e14 are their digits in "%.14g"; -0 keeps its sign there.
    if (std::fabs(value) < 1e14 && value == std::floor(value) &&
        !(value == 0 && std::signbit(value))) {
        // Below 1e14 the cast to long long is exact; 42.0 becomes "42".
        std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, (long long)value);
        out.append(buffer, r.ptr);
        return;
    }
    std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 14);
    double back = 0;
    std::from_chars(buffer, r.ptr, back);
    // 0.1 reads back from "0.1" and stays short. One third gives 0.33333333333333, which reads
    // back as another double, so it is written again as 0.33333333333333331; 17 significant digits
    // identify any double.
    if (back != value) {
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    }
    out.append(buffer, r.ptr);
}

// A string as Lua's "%q" writes it.
void AppendQuoted(std::string& out, char const* text, size_t length) {
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            // A backslash followed by a real line break, which both Lua and TSavedTableReader read
            // as a single newline.
            out += "\\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            // Three digits, so that a digit after the zero byte is not taken into the escape: a
            // zero byte and '5' become \0005. A raw zero would end the saved text early, as it is
            // stored and read as a C string.
            out += "\\000";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

// A string that Lua reads as a finite number; such strings are saved as written (unquoted).
bool ReadsAsNumber(lua_State* L, int index) {
    // The finite test keeps out strings that convert to infinity or NaN; those are quoted like
    // other text.
    return lua_isnumber(L, index) && std::isfinite(double(lua_tonumber(L, index)));
}

// Letters, digits and '_', not starting with a digit.
bool IsNameText(char const* text, size_t length) {
    // An empty key has no bare form, so it has to be written as a quoted key in brackets.
    if (length == 0) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) {
            return false;
        }
    }
    return true;
}

// A reserved word cannot be a bare key: `end = 1` does not parse, so WriteTable writes ["end"] =
// 1. The callers run IsNameText first, so the text has at least one character here.
bool IsReserved(char const* text, size_t length) {
    static char const* const kReserved[] = {
        "and",  "break", "do",  "else", "elseif", "end",    "false", "for",   "function",
        "if",   "in",    "local", "nil", "not",   "or",     "repeat", "return", "then",
        "true", "until", "while"};
    for (char const* word : kReserved) {
        if (word[0] == text[0] && std::strlen(word) == length &&
            std::memcmp(word, text, length) == 0) {
            return true;
        }
    }
    return false;
}

bool IsLuaName(char const* text, size_t length) {
    return IsNameText(text, length) && !IsReserved(text, length);
}

// The walk of toCompilableCode: path holds the tables being written, outermost first.
void WriteTable(lua_State* L, int index, int depth, std::vector<void const*>& path,
                std::string& out);

// The value's text, when it has one (numbers, strings, tables neither on the path nor too
// deep).
bool IsSaved(lua_State* L, int value, int depth, std::vector<void const*> const& path) {
    int type = lua_type(L, value);
    if (type == LUA_TNUMBER || type == LUA_TSTRING) {
        return true;
    }
    if (type != LUA_TTABLE) {
        return false;
    }
    void const* table = lua_topointer(L, value);
    // Only the tables now being written are compared, which is enough to stop endless recursion. A
    // table reached twice by separate routes is written twice and comes back as two tables.
    for (void const* outer : path) {
        if (outer == table) {
            WriteDbg("TSimpleStation: a table refers back to itself; the reference is "
                     "not saved");
            return false;
        }
    }
    // The limit bounds the recursion of WriteTable and AppendValue; the table at value would be
    // written at depth + 1.
    if (depth + 1 > TSimpleStation::kMaxSaveDepth) {
        WriteDbg("TSimpleStation: tables nest deeper than %d levels; the deeper ones "
                 "are not saved",
                 TSimpleStation::kMaxSaveDepth);
        return false;
    }
    return true;
}

// Call it only after IsSaved has accepted the value: whatever is neither number nor string is
// walked as a table here. The value index has to be absolute, since the walk pushes onto the
// stack.
void AppendValue(lua_State* L, int value, int depth, std::vector<void const*>& path,
                 std::string& out) {
    int type = lua_type(L, value);
    if (type == LUA_TNUMBER) {
        AppendNumber(out, double(lua_tonumber(L, value)));
    } else if (type == LUA_TSTRING) {
        size_t length = 0;
        char const* s = lua_tolstring(L, value, &length);
        if (ReadsAsNumber(L, value)) {
            // The string "12" is written as 12, so the restore sets a number.
            out.append(s, length);
        } else {
            AppendQuoted(out, s, length);
        }
    } else {
        // The table stays on the path just as long as its own fields are being written, so IsSaved
        // sees it as an ancestor and not as a sibling.
        path.push_back(lua_topointer(L, value));
        out += "{\n";
        WriteTable(L, value, depth + 1, path, out);
        out += '\n';
        // The closing brace lines up with the line that opened the table, one level less than its
        // fields.
        out.append(size_t(depth), '\t');
        out += '}';
        path.pop_back();
    }
}

// Writes the fields without the outer braces, in lua_next's order, one "key = value;" line each.
// The index must be absolute, because keys and values pile up above it. The table must not change
// during the walk.
void WriteTable(lua_State* L, int index, int depth, std::vector<void const*>& path,
                std::string& out) {
    // Asked for at every level, since the enclosing walks still hold their own key, value and key
    // copy on the stack.
    lua_checkstack(L, 4);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        int const value = lua_gettop(L);
        if (IsSaved(L, value, depth, path)) {
            // A copy: lua_tolstring on the key itself would change it and break lua_next.
            lua_pushvalue(L, value - 1);
            int const key = lua_gettop(L);
            int keyType = lua_type(L, key);
            if (keyType == LUA_TNUMBER || keyType == LUA_TSTRING) {
                out.append(size_t(depth), '\t');
                size_t length = 0;
                char const* s = keyType == LUA_TSTRING ? lua_tolstring(L, key, &length) : "";
                if (keyType == LUA_TNUMBER) {
                    out += '[';
                    AppendNumber(out, double(lua_tonumber(L, key)));
                    out += ']';
                } else if (ReadsAsNumber(L, key)) {
                    // As with values, a string key that reads as a number is written bare inside
                    // the brackets.
                    out += '[';
                    out.append(s, length);
                    out += ']';
                } else if (IsLuaName(s, length)) {
                    out.append(s, length);
                } else {
                    // Keys with spaces or other signs, keys starting with a digit that are not
                    // numbers, and reserved words end up here, for example ["my key"].
                    out += '[';
                    AppendQuoted(out, s, length);
                    out += ']';
                }
                out += " = ";
                AppendValue(L, value, depth, path, out);
                out += ";\n";
            } else {
                // The value is walked all the same, for what it reports.
                std::string unused;
                AppendValue(L, value, depth, path, unused);
                WriteDbg("TSimpleStation: a key of type %s is not saved",
                         lua_typename(L, keyType));
            }
        }
        // Removes the value and the key copy and leaves the original key on top, which lua_next
        // needs to find the next field.
        lua_settop(L, value - 1);
    }
}

// Builds, on L's stack, the table a saved text describes, as Lua would run it: the same
// keys and values, set in the text's order into a table made with the size Lua's compiler
// gives it, so that the table walks in the same order. It reads only the forms
// toCompilableCode writes; for anything else it fails, and the text goes to Lua itself.
class TSavedTableReader {
public:
    // Lua keeps one constant for 0 and -0 in a chunk, the first it meets; the restore's
    // chunk meets the station id first.
    TSavedTableReader(lua_State* L, char const* text, int id)
        : L(L), mAt(text), mZero(id == 0 ? 1 : 0) {}

    // The whole text: one table and nothing after it.
    bool Read() {
        // Leading and trailing white space is allowed. A false result may leave values on the
        // stack, which the caller has to drop.
        SkipSpace();
        if (!Table(0)) {
            return false;
        }
        SkipSpace();
        return *mAt == '\0';
    }

private:
    // Bounds the C++ recursion of Table and Field; a deeper text counts as unreadable here and
    // goes to Lua.
    static constexpr int kMaxNesting = 100;

    static bool IsSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || IsDigit(c);
    }

    void SkipSpace() {
        // Ends at the terminating zero, which is not a space, so the cursor cannot run past the
        // text.
        while (IsSpace(*mAt)) {
            ++mAt;
        }
    }

    // Lua 5.1's size of a constructor's hash part: the count as its bytecode encodes it.
    static int EncodedSize(unsigned int x) {
        // Up to 15 the size is exact; above that it is rounded up to what a three-bit mantissa and
        // an exponent can hold. 17 is halved to 9 with e = 1, packed as 17 and unpacked as 9 << 1
        // = 18; 33 comes out as 36.
        int e = 0;
        while (x >= 16) {
            x = (x + 1) >> 1;
            ++e;
        }
        int fb = x < 8 ? int(x) : ((e + 1) << 3) | (int(x) - 8);
        int exponent = (fb >> 3) & 31;
        return exponent == 0 ? fb : ((fb & 7) + 8) << (exponent - 1);
    }

    // '{' fields '}': pushes the table.
    bool Table(int nesting) {
        if (*mAt != '{' || nesting > kMaxNesting) {
            return false;
        }
        ++mAt;
        // Keys and values wait on the stack above base until the closing brace, because the
        // table's size depends on the number of fields. Pair i is at base + 2i + 1 and base + 2i +
        // 2.
        int const base = lua_gettop(L);
        int fields = 0;
        for (;;) {
            SkipSpace();
            if (*mAt == '}') {
                ++mAt;
                break;
            }
            // A table with more fields than the stack can hold fails here, and the text is left to
            // Lua.
            if (!lua_checkstack(L, 4) || !Field(nesting)) {
                return false;
            }
            ++fields;
            SkipSpace();
            // The last field needs no separator, but two fields without one between them are
            // refused, as in Lua.
            if (*mAt == ';' || *mAt == ',') {
                ++mAt;
            } else if (*mAt != '}') {
                return false;
            }
        }
        lua_createtable(L, 0, EncodedSize(unsigned(fields)));
        int const table = lua_gettop(L);
        // Later fields overwrite earlier ones with the same key, as in a Lua constructor.
        for (int i = 0; i < fields; ++i) {
            lua_pushvalue(L, base + 2 * i + 1);
            lua_pushvalue(L, base + 2 * i + 2);
            lua_rawset(L, table);
        }
        // Moves the table down over the first key and drops the pairs, so one value is left above
        // base. An empty table already stands there.
        if (fields > 0) {
            lua_replace(L, base + 1);
            lua_settop(L, base + 1);
        }
        return true;
    }

    // '[' key ']' '=' value, or name '=' value: pushes the key and the value.
    bool Field(int nesting) {
        if (*mAt == '[') {
            ++mAt;
            SkipSpace();
            // Only strings and numbers can be keys in brackets, matching what WriteTable saves.
            if (!(*mAt == '"' ? String() : Number())) {
                return false;
            }
            SkipSpace();
            if (*mAt != ']') {
                return false;
            }
            ++mAt;
        } else {
            char const* start = mAt;
            while (IsNameChar(*mAt)) {
                ++mAt;
            }
            size_t length = size_t(mAt - start);
            // Names Lua would not accept are refused, so this reader takes no key that Lua would
            // reject.
            if (!IsNameText(start, length) || IsReserved(start, length)) {
                return false;
            }
            lua_pushlstring(L, start, length);
        }
        SkipSpace();
        if (*mAt != '=') {
            return false;
        }
        ++mAt;
        SkipSpace();
        if (*mAt == '{') {
            // The nested table is left on the stack as this field's value, directly above its key.
            return Table(nesting + 1);
        }
        return *mAt == '"' ? String() : Number();
    }

    // A decimal numeral, maybe negated, read as Lua's lexer and strtod read it.
    bool Number() {
        bool negative = *mAt == '-';
        if (negative) {
            ++mAt;
        }
        char const* start = mAt;
        // ".5" may start a number, a lone "." may not. A space after the minus sign is refused
        // too, though Lua would take it.
        if (!(IsDigit(*mAt) || (*mAt == '.' && IsDigit(mAt[1])))) {
            return false;
        }
        // Takes in the whole token before judging it: digits and dots, an exponent with its sign,
        // then any letters stuck to it. That way "12abc" is refused as one piece instead of being
        // read as 12 with something after it.
        while (IsDigit(*mAt) || *mAt == '.') {
            ++mAt;
        }
        if (*mAt == 'e' || *mAt == 'E') {
            ++mAt;
            if (*mAt == '+' || *mAt == '-') {
                ++mAt;
            }
        }
        while (IsNameChar(*mAt)) {
            ++mAt;
        }
        // In a text like 1e5.5 the token would break at the second dot, so it is refused.
        if (*mAt == '.') {
            return false;
        }
        // Digits only from here on: hexadecimal and other forms are Lua's to read.
        std::string numeral(start, mAt);
        // 0x10 is dropped here because of its x, before strtod could read it as 16.
        for (char c : numeral) {
            if (!(IsDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) {
                return false;
            }
        }
        char* end = nullptr;
        double value = std::strtod(numeral.c_str(), &end);
        // strtod has to use the whole token: "1.2.3" and "1e" leave a rest and are refused.
        if (end != numeral.c_str() + numeral.size()) {
            return false;
        }
        value = negative ? -value : value;
        // For station 5, { a = -0; b = 0; } gives -0 for both, since the first zero read decides.
        // For station 0 the id has already fixed a positive zero.
        if (value == 0) {
            if (mZero == 0) {
                mZero = std::signbit(value) ? -1 : 1;
            }
            value = mZero < 0 ? -0.0 : 0.0;
        }
        lua_pushnumber(L, lua_Number(value));
        return true;
    }

    // A string between double quotes with Lua's escapes.
    bool String() {
        // Steps over the opening quote, which the callers have checked.
        ++mAt;
        mBuffer.clear();
        for (;;) {
            char c = *mAt;
            if (c == '"') {
                ++mAt;
                break;
            }
            // The text ended, or a raw line break stands in the string: Lua would report it
            // unfinished, so it is refused here.
            if (c == '\0' || c == '\n' || c == '\r') {
                return false;
            }
            if (c != '\\') {
                // Plain characters are appended a run at a time, up to the next quote, backslash,
                // line break or end.
                char const* start = mAt;
                while (*mAt != '"' && *mAt != '\\' && *mAt != '\0' && *mAt != '\n' &&
                       *mAt != '\r') {
                    ++mAt;
                }
                mBuffer.append(start, mAt);
                continue;
            }
            c = *++mAt;
            switch (c) {
            case 'a': mBuffer += '\a'; break;
            case 'b': mBuffer += '\b'; break;
            case 'f': mBuffer += '\f'; break;
            case 'n': mBuffer += '\n'; break;
            case 'r': mBuffer += '\r'; break;
            case 't': mBuffer += '\t'; break;
            case 'v': mBuffer += '\v'; break;
            case '\n':
                // Lua joins a line feed and a carriage return into one line break; this reader
                // leaves that pair to Lua.
                if (mAt[1] == '\r') {
                    return false;
                }
                mBuffer += '\n';
                break;
            case '\0':
            case '\r':
                return false;
            // An escaped quote or backslash stands for itself, as does any other character without
            // a meaning of its own.
            default:
                if (!IsDigit(c)) {
                    mBuffer += c;
                    break;
                }
                // Up to three decimal digits: \0005 gives a zero byte, and the 5 is then read as
                // plain text.
                int code = 0;
                for (int i = 0; i < 3 && IsDigit(*mAt); ++i) {
                    code = 10 * code + (*mAt - '0');
                    ++mAt;
                }
                if (code > 255) {
                    return false;
                }
                mBuffer += char(code);
                // The digits are already passed, so the step over the escape character below is
                // skipped.
                continue;
            }
            ++mAt;
        }
        // Pushed with its length, because the string may hold zero bytes.
        lua_pushlstring(L, mBuffer.data(), mBuffer.size());
        return true;
    }

    lua_State* L;
    // The reading position. It points into the caller's text, which has to outlive the reader and
    // end in a zero.
    char const* mAt;
    // The sign of the chunk's zero: 1, -1, or 0 before the first.
    int mZero;
    // Scratch space for String, kept as a member so that its memory is reused from one string to
    // the next.
    std::string mBuffer;
};

// Registry key of the table a saved text was read into.
char const kReadTableKey = 0;

// lua_cpcall hands over a single pointer, so the text and id go in and the result comes out
// through this record.
struct TReadJob {
    char const* text;
    int id;
    bool read;
};

// Under lua_cpcall, so that running out of memory is an error and not the end.
int ReadSavedTable(lua_State* L) {
    TReadJob* job = static_cast<TReadJob*>(lua_touserdata(L, 1));
    // Clears the argument, so that after a successful read the table is the one value on the
    // stack.
    lua_settop(L, 0);
    job->read = TSavedTableReader(L, job->text, job->id).Read();
    // lua_cpcall throws away what its function returns, so the table is parked in the registry,
    // where RestoreState fetches it. After a failed read, the leftovers go with this call's stack.
    if (job->read) {
        lua_pushlightuserdata(L, const_cast<char*>(&kReadTableKey));
        lua_insert(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return 0;
}

}  // namespace

// The constructor's chunk assigns into stations[id] and does not create it, so the entry has to
// exist in Lua by then. It adds the PlayAnim method, which records requests for Update to pick up.
TSimpleStation::TSimpleStation(int ordinal) : mOrdinal(ordinal), mFlipped(0) {
    int id = int(mStationId);
    Run(str::getFormatted(kConstructText, id, ordinal, id, id));
    mLayers[str("")] = TSprite::Create(0);
}

TSimpleStation::~TSimpleStation() {
    mAnimations.clear();
    mPlaying.clear();
    mLayers.clear();
}

// Compiles the text on each call, which suits rare events; the hooks run at every step or click go
// through RunHook.
void TSimpleStation::Run(str const& text) {
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    if (api && api->GetScript()) {
        api->GetScript()->DoLuaString(text, -1, 0);
    }
}

// Asked of the settings on each call and cut to whole pixels toward zero, so the art, the level
// hook and the hit box share one position.
TPoint TSimpleStation::GetLocation() const {
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    TVec2 at = places ? places->GetLocation(TRestaurantSettings::kSimpleStation, mOrdinal)
                      : TVec2();
    return TPoint(int32_t(at.x), int32_t(at.y));
}

TPoint TSimpleStation::GetStandingSpot() {
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    TVec2 at = places ? places->GetStandLocation(TRestaurantSettings::kSimpleStation, mOrdinal)
                      : TVec2();
    return TPoint(int32_t(at.x), int32_t(at.y));
}

// Makes the layer on first use. LayerExists and GetLayerSuperSprite look without creating.
boost::shared_ptr<TSprite> const& TSimpleStation::Layer(str const& name) {
    boost::shared_ptr<TSprite>& root = mLayers[name];
    if (!root) {
        root = TSprite::Create(0);
    }
    return root;
}

void TSimpleStation::AddToHitBox(TRect const& box) {
    // The first box is taken as it is; uniting it with the initial empty box could pull that box's
    // corner into the result.
    if (IsEmpty(mHitBox)) {
        mHitBox = box;
    } else {
        mHitBox.Union(mHitBox, box);
    }
}

// The art carries screen positions: every sprite stands at the station's location plus its
// own offset, so that the layers draw from (0, 0) and the hit box is where the art is.
void TSimpleStation::AddImage(str file, str restaurantFile, str layer, int spriteLayer,
                              TPoint const& position) {
    // Art in the restaurant's own folder wins over the shared file. The names carry no extension,
    // so both picture types are tried.
    str own = Folder() + restaurantFile;
    str name = TFile::Exists(own + ".png") || TFile::Exists(own + ".jpg") ? own : file;
    boost::shared_ptr<TSprite> sprite = TSprite::Create(spriteLayer, TTexture::Get(name, 0));
    TPoint at = GetLocation();
    sprite->mDrawSpec = TDrawSpec(TVec2(float(at.x + position.x), float(at.y + position.y)));
    Layer(layer)->AddChild(sprite);
    // Only art on the "floor" layer can be clicked; other layers leave the hit box as it is.
    if (layer == "floor") {
        AddToHitBox(sprite->GetRect(TDrawSpec(), -1));
    }
}

void TSimpleStation::AddAnimation(str file, str restaurantFile, str layer, int spriteLayer,
                                  TPoint const& offset, bool useCenter) {
    str own = Folder() + restaurantFile;
    str name = TFile::Exists(own + ".anm") ? own : file;
    boost::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(spriteLayer);
    sprite->SetTexture(TAnimatedTexture::Get(name, "", ""));
    // Filed under the shared name even when the restaurant's own art was loaded, so that scripts
    // use one name in PlayAnim whichever was found.
    mAnimations[file] = sprite;
    boost::shared_ptr<TAnimatedTexture> texture = sprite->GetAnimatedTexture();
    TPoint d;
    TRect box;
    if (texture) {
        TPoint whole = texture->GetRegistrationPoint();
        TPoint first = texture->GetRegistrationPoint(0);
        // The shift makes up for a first frame registered at another point than the animation as a
        // whole: 50 against 30 moves the sprite by 20.
        d = TPoint(whole.x - first.x, whole.y - first.y);
        box = texture->GetBoundingBox(0);
        // Without useCenter the offset means the upper left corner, so half the first frame's size
        // is added: a 100 by 60 box moves the sprite by 50 and 30.
        if (!useCenter) {
            d.x += (box.right - box.left) / 2;
            d.y += (box.bottom - box.top) / 2;
        }
    } else {
        WriteDbg("TSimpleStation: the animation \"%s\" did not load", Text(name));
    }
    TPoint at = GetLocation();
    TVec2 position(float(at.x + d.x + offset.x), float(at.y + d.y + offset.y));
    sprite->mDrawSpec = TDrawSpec(position);
    if (useCenter) {
        sprite->mDrawSpec.mFlags |= TDrawSpec::kUseCenter;
        sprite->mDrawSpec.mCenter = TVec2(0, 0);
    }
    sprite->SetCurrentFrame(0);
    Layer(layer)->AddChild(sprite);
    // Without a loaded texture there is no rectangle to add, though the sprite itself stays in its
    // layer.
    if (layer == "floor" && texture) {
        AddToHitBox(sprite->GetRect(TDrawSpec(), -1));
    }
}

// The order matters: old requests and playing names are cleared before the level hook runs, so
// that what OnLevelInit asks for through PlayAnim is kept and started by the next Update.
void TSimpleStation::Init() {
    int id = int(mStationId);
    Run(str::getFormatted(kClearAnimationsText, id));
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    for (auto& entry : mAnimations) {
        TAnimatedSprite* sprite = entry.second.get();
        sprite->NewScript();
        // The sprite's script was just renewed, so PlaySound has to be registered in it again for
        // animations that make sounds.
        if (api) {
            lua_State* L = sprite->GetScript()->GetState();
            lua_checkstack(L, 2);
            lua_pushdirectclosure(L, api, &TGameLuaAPI::PlaySoundA);
            lua_setglobal(L, "PlaySound");
        }
        // The animation rests on its first frame until a script asks for it.
        sprite->SetCurrentFrame(0);
        sprite->Stop();
    }
    // The animations were stopped: whatever the table asks for next starts afresh.
    mPlaying.clear();
    TPoint at = GetLocation();
    Run(str::getFormatted(kLevelInitText, id, at.x, at.y));
}

bool TSimpleStation::LayerExists(str name) const { return mLayers.count(name) != 0; }

// Null for a layer nobody has added to, which callers have to test.
boost::shared_ptr<TSprite> TSimpleStation::GetLayerSuperSprite(str name) const {
    auto it = mLayers.find(name);
    return it == mLayers.end() ? boost::shared_ptr<TSprite>() : it->second;
}

void TSimpleStation::Draw() {
    // Only the "floor" layer is drawn here; the others are reached through GetLayerSuperSprite.
    // The spec is at (0, 0) because the sprites carry their screen positions.
    boost::shared_ptr<TSprite> floor = GetLayerSuperSprite("floor");
    if (floor) {
        floor->Draw(TDrawSpec(TVec2(0, 0), 1.0f, 1.0f, 0), -1);
    }
}

bool TSimpleStation::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                             unsigned char* detail) {
    (void)tutorial;
    (void)detail;
    bool inside = point.x >= mHitBox.left && point.x < mHitBox.right && point.y >= mHitBox.top &&
                  point.y < mHitBox.bottom;
    // OnHit is called for misses as well, with inside as 1 or 0. In Lua 0 counts as true, so the
    // hook has to compare the number.
    RunHook(kHitChunk, {int(mStationId), player, inside ? 1 : 0});
    return inside;
}

bool TSimpleStation::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                      unsigned char detail) {
    (void)score;
    (void)tutorial;
    (void)detail;
    int n = yoz ? yoz->mPlayer + 1 : 1;
    // The hook runs before `active` is read, so OnEnter can still decide the result of this visit.
    RunHook(kEnterChunk, {int(mStationId), n});
    lua_State* L = GameState();
    if (!L || !PushStationTable(L, int(mStationId))) {
        return false;
    }
    lua_getfield(L, -1, "active");
    // A missing `active` counts as active; only false turns the station off, as Lua takes any
    // number for true.
    bool active = lua_isnil(L, -1) || lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return active;
}

void TSimpleStation::LeavingStation(TYoz* yoz) {
    int n = yoz ? yoz->mPlayer + 1 : 1;
    RunHook(kExitChunk, {int(mStationId), n});
}

void TSimpleStation::Update(unsigned int ms) {
    // The hook runs first, so an animation it asks for starts in the same step.
    RunHook(kUpdateChunk, {int(mStationId), int(ms)});
    lua_State* L = GameState();
    if (!L || !PushStationTable(L, int(mStationId))) {
        return;
    }
    // The height below the station table; the settop at the end returns to it whatever the walk
    // left behind.
    int const top = lua_gettop(L) - 1;
    lua_getfield(L, -1, "activeAnimations");
    if (lua_istable(L, -1)) {
        int const table = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            // Copies: converting the key in place would break the walk.
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            // Entries whose name or animation is neither string nor number are passed over. The
            // pop removes both copies and the value, leaving the key for lua_next.
            if (!lua_isstring(L, -2) || !lua_isstring(L, -1)) {
                lua_pop(L, 3);
                continue;
            }
            str file(lua_tostring(L, -2));
            str anim(lua_tostring(L, -1));
            lua_pop(L, 3);
            auto sprite = mAnimations.find(file);
            if (sprite == mAnimations.end() || !sprite->second) {
                continue;
            }
            auto playing = mPlaying.find(file);
            // A request stays in the table, so it is played only when it changes. Asking for
            // "idle" at every step starts it once; "idle", "walk", "idle", each seen by an Update,
            // makes three starts.
            if (playing == mPlaying.end() || playing->second != anim) {
                mPlaying[file] = anim;
                sprite->second->Play(anim);
            }
        }
    }
    lua_settop(L, top);
}

str TSimpleStation::toCompilableCode(lua_State* L, int index, int depth) {
    // Turns a relative index into an absolute one, as the walk moves the top: with five values, -1
    // becomes 5. Pseudo-indices such as the registry's are left alone.
    if (index < 0 && index > LUA_REGISTRYINDEX) {
        index = lua_gettop(L) + index + 1;
    }
    // The path starts with the table itself, so a field pointing straight back to it is caught.
    std::vector<void const*> path{lua_topointer(L, index)};
    std::string out;
    WriteTable(L, index, depth, path, out);
    return str(out.data(), out.size());
}

void TSimpleStation::SaveState(TStateList& records) {
    std::string text;
    lua_State* L = GameState();
    if (L && PushStationTable(L, int(mStationId))) {
        int const table = lua_gettop(L);
        std::vector<void const*> path{lua_topointer(L, table)};
        text.reserve(1024);
        text = "{\n";
        // Adds the outer braces that WriteTable leaves out and starts at depth 1, so the fields
        // are indented by one tab.
        WriteTable(L, table, 1, path, text);
        text += "\n}";
        lua_pop(L, 1);
    } else {
        text = kEmptySave;
    }
    // The terminating zero is saved as part of the array; RestoreState insists on it.
    SaveStateArray(records, text.c_str(), unsigned(text.size() + 1));
}

bool TSimpleStation::RestoreState(TStateCursor& at) {
    unsigned count = 0;
    char const* text = at.ReadArray<char>(&count);
    if (!text) {
        return false;
    }
    // The reader stops at the zero, so a text without one would be read past its end.
    if (count == 0 || text[count - 1] != '\0') {
        WriteDbg("TSimpleStation: station %d's saved table is not a text", int(mStationId));
        return false;
    }
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    TScript* script = api ? api->GetScript() : nullptr;
    // The record has been read from the cursor, so this counts as success even with no script to
    // receive it.
    if (!script) {
        return true;
    }
    // The text is read here rather than compiled: a snapshot restores every station.
    lua_State* L = script->GetState();
    int const top = lua_gettop(L);
    TReadJob job{text, int(mStationId), false};
    // Zero from lua_cpcall means that no Lua error was raised, and job.read that the whole text
    // was understood; both are needed before the table is fetched.
    if (lua_checkstack(L, 3) && lua_cpcall(L, ReadSavedTable, &job) == 0 && job.read) {
        // The id goes first and the table second, in the order kRestoreChunk takes its arguments.
        lua_pushnumber(L, lua_Number(int(mStationId)));
        lua_pushlightuserdata(L, const_cast<char*>(&kReadTableKey));
        lua_rawget(L, LUA_REGISTRYINDEX);
        // Empties the registry slot, so that the registry does not keep the table alive after the
        // restore.
        lua_pushlightuserdata(L, const_cast<char*>(&kReadTableKey));
        lua_pushnil(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
        script->RunChunkWith(kRestoreChunk, 2);
        return true;
    }
    // Drops an error message left by lua_cpcall. The text then runs as Lua source, which handles
    // forms the reader refuses, such as (0/0) or 0x10.
    lua_settop(L, top);
    Run(str::getFormatted(kRestoreText, int(mStationId), text));
    return true;
}
