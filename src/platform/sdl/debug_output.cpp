// Debug output on Linux: standard error, flushed after every message.
// Provides: WriteDbg, ResetDbg, the allocation counters.
// Leaves out: a log file (none is kept) and allocation accounting (the counters stay 0).
#include "base/debug.h"

#include <cstdio>
#include <cstdlib>

void WriteDbgV(char const* format, va_list args) {
    char* text = nullptr;
    if (vasprintf(&text, format, args) < 0) {
        fputs("WriteDbg: message could not be formatted\n", stderr);
        fflush(stderr);
        return;
    }
    fputs(text, stderr);
    fputc('\n', stderr);
    fflush(stderr);
    free(text);
}

void WriteDbg(char const* format, ...) {
    va_list args;
    va_start(args, format);
    WriteDbgV(format, args);
    va_end(args);
}

void ResetDbg(char const*) {}

unsigned qzGetTotalAllocated() { return 0; }

unsigned qzGetMaxAllocated() { return 0; }
