/*
 * Flattens the arguments into one string and searches them for the cheat switch, skipping null
 * entries and accepting a null argv.
 */
#include "platform/sdl/command_line.h"

#include <cstring>

namespace {

constexpr char kCheatSwitch[] = "--cheat";
// sizeof counts the closing NUL, hence 8 - 1 = 7.
constexpr size_t kCheatSwitchLength = sizeof(kCheatSwitch) - 1;

}  // namespace

str JoinCommandLine(int argc, char** argv) {
    str line;
    for (int i = 1; argv && i < argc; ++i) {
        if (argv[i]) {
            line += argv[i];
            line += ' ';
        }
    }
    return line;
}

bool FindCheatCode(int argc, char** argv, str* code) {
    bool found = false;
    for (int i = 1; argv && i < argc; ++i) {
        char const* at = argv[i] ? strstr(argv[i], kCheatSwitch) : nullptr;
        if (!at) {
            continue;
        }
        char const* rest = at + kCheatSwitchLength;
        // At the end of the argument the pointer stays on the NUL, giving an empty code instead of
        // stepping past it.
        if (*rest) {
            ++rest;  // the separator
        }
        *code = rest;
        found = true;
    }
    return found;
}
