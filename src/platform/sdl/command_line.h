// The command line as the game's main function receives it, and the cheat switch.
// Provides: JoinCommandLine, FindCheatCode.
// Leaves out: quoting; an argument holding blanks cannot be told from two.
#pragma once

#include "base/str.h"

// Every argument after the program name followed by one blank: "a b " for a and b; empty
// when there are none.
str JoinCommandLine(int argc, char** argv);

// For an argument containing "--cheat", the text after "--cheat" and one separator
// character ("--cheat=ABC" gives ABC, "--cheat" alone or "--cheat=" gives ""); the last such
// argument wins. False when no argument contains it.
bool FindCheatCode(int argc, char** argv, str* code);
