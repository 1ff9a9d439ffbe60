// One libFuzzer target: the reader QZ_FUZZ_TARGET names (see readers.h). Built by
// fuzz/run-fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "readers.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static qzfuzz::TReader const* sReader = qzfuzz::FindReader(QZ_FUZZ_TARGET);
    if (!sReader) {
        fprintf(stderr, "no fuzz reader named %s\n", QZ_FUZZ_TARGET);
        abort();
    }
    sReader->read(data, size);
    return 0;
}
