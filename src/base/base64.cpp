/*
 * Converts bytes to Base64 text and back, gathering each group of 3 bytes or 4 characters in the
 * low 24 bits of one integer. Neither direction checks the room in the output, so callers size it
 * with the matching length function first. Both return the count really written, which for
 * decoding can be less than that size.
 */
#include "base/base64.h"

namespace {

char const sAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned int Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    // The padding character lands here too, so it adds only zero bits to its group.
    return 0;
}

}  // namespace

// Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
unsigned long Base64EncodeGetLength(unsigned long n) { return (n + 2) / 3 * 4; }

unsigned long Base64Encode(void* out, void const* in, unsigned long n) {
    unsigned char const* src = static_cast<unsigned char const*>(in);
    char* dst = static_cast<char*>(out);
    unsigned long written = 0;
    for (unsigned long i = 0; i < n; i += 3) {
        unsigned long left = n - i;
        // Bytes missing from the last group stay zero bits: a lone 0x4D splits into 19 and 16 and
        // becomes "TQ==".
        unsigned int group = static_cast<unsigned int>(src[i]) << 16;
        if (left > 1) {
            group |= static_cast<unsigned int>(src[i + 1]) << 8;
        }
        if (left > 2) {
            group |= src[i + 2];
        }
        dst[written++] = sAlphabet[(group >> 18) & 63];
        dst[written++] = sAlphabet[(group >> 12) & 63];
        dst[written++] = left > 1 ? sAlphabet[(group >> 6) & 63] : '=';
        dst[written++] = left > 2 ? sAlphabet[group & 63] : '=';
    }
    return written;
}

unsigned long Base64DecodeGetLength(unsigned long n) { return (n + 3) / 4 * 3; }

unsigned long Base64Decode(void* out, void const* in, unsigned long n) {
    unsigned char const* src = static_cast<unsigned char const*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    unsigned long produced = 0;
    for (unsigned long i = 0; i < n; i += 4) {
        // The last group is completed with "=".
        unsigned char c[4];
        for (unsigned long k = 0; k < 4; ++k) {
            c[k] = i + k < n ? src[i + k] : '=';
        }
        unsigned int group = Value(c[0]) << 18 | Value(c[1]) << 12 | Value(c[2]) << 6 |
                             Value(c[3]);
        // Padding is looked for in every group, not just the last, so "TQ==" yields 1 byte
        // wherever it stands.
        unsigned int bytes = 3;
        if (c[3] == '=') {
            bytes = c[2] == '=' ? 1 : 2;
        }
        dst[produced++] = static_cast<unsigned char>(group >> 16);
        if (bytes > 1) {
            dst[produced++] = static_cast<unsigned char>(group >> 8);
        }
        if (bytes > 2) {
            dst[produced++] = static_cast<unsigned char>(group);
        }
    }
    return produced;
}
