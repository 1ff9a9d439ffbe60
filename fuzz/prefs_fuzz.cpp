// libFuzzer target: arbitrary bytes as the preferences file. Built by fuzz/run-prefs-fuzz.sh.
#include <cstddef>
#include <cstdint>

#include "prefs_input.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    qzfuzz::ReadPrefsInput(data, size);
    return 0;
}
