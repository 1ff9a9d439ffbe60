// The engine's one channel for diagnostic text: standard error, one line per message,
// nothing added before the text.
#pragma once

#include <cstdarg>

void WriteDbg(char const* format, ...) __attribute__((format(printf, 1, 2)));
void WriteDbgV(char const* format, va_list args);

// Called once at start with the user's preference folder; there is no log file to start.
void ResetDbg(char const* folder);

// There is no allocation accounting on this platform: both return 0.
unsigned qzGetTotalAllocated();
unsigned qzGetMaxAllocated();
