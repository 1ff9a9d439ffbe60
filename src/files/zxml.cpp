/*
 * Converts between plain text and a container made of a magic, two 32-bit sizes and a zlib stream.
 * Both directions clear the caller's string, check the sizes before allocating, work in a local
 * string and swap it in on success, so a failed call leaves the result empty. Unpacking treats the
 * header's sizes as claims to be tested against the bytes at hand and the size limit.
 */
#include "files/zxml.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "base/debug.h"

namespace {

// Shifting single bytes works at any alignment and host byte order: 78 56 34 12 gives 0x12345678.
uint32_t ReadLE32(unsigned char const* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void WriteLE32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

}  // namespace

bool qzIsZxml(void const* data, unsigned long size) {
    return data && size >= 4 && memcmp(data, "ZXML", 4) == 0;
}

bool qzZxmlUnpack(void const* data, unsigned long size, std::string* text) {
    text->clear();
    // The magic test needs just 4 bytes; the second test keeps the reads at offsets 4 and 8 in
    // bounds and the subtraction below from wrapping.
    if (!qzIsZxml(data, size) || size < kZxmlHeaderSize) {
        WriteDbg("ZXML: not a compressed document (%lu bytes)", size);
        return false;
    }
    auto const* bytes = static_cast<unsigned char const*>(data);
    unsigned long packed = ReadLE32(bytes + 4);
    unsigned long plain = ReadLE32(bytes + 8);
    // Written as a subtraction because packed plus the header size could wrap in 32 bits. A
    // 100-byte container may claim up to 88; bytes after the stream are ignored.
    if (packed > size - kZxmlHeaderSize) {
        WriteDbg("ZXML: header claims %lu compressed bytes but only %lu follow", packed,
                 size - kZxmlHeaderSize);
        return false;
    }
    if (plain > kZxmlMaxTextSize) {
        WriteDbg("ZXML: text size %lu exceeds the limit of %lu bytes", plain, kZxmlMaxTextSize);
        return false;
    }
    std::string out(plain, '\0');
    // Capacity on the way in, bytes written on the way out. A stream longer than the header claims
    // fails; a shorter one succeeds and is trimmed by the resize.
    uLongf produced = plain;
    // zlib wants a writable pointer even for an empty text.
    Bytef one = 0;
    Bytef* dest = plain ? reinterpret_cast<Bytef*>(&out[0]) : &one;
    int rc = uncompress(dest, &produced, bytes + kZxmlHeaderSize, packed);
    if (rc != Z_OK) {
        WriteDbg("ZXML: decompression failed (zlib error %d)", rc);
        return false;
    }
    out.resize(produced);
    text->swap(out);
    return true;
}

bool qzZxmlPack(void const* text, unsigned long size, std::string* container) {
    container->clear();
    if (size > kZxmlMaxTextSize) {
        WriteDbg("ZXML: text of %lu bytes is over the limit of %lu bytes", size, kZxmlMaxTextSize);
        return false;
    }
    // The worst case for this size, so compress2 has room even for text that does not shrink; it
    // then sets packed to the real length.
    uLongf packed = compressBound(size);
    std::string out(kZxmlHeaderSize + packed, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(&out[kZxmlHeaderSize]), &packed,
                       static_cast<Bytef const*>(text), size, Z_BEST_COMPRESSION);
    if (rc != Z_OK) {
        WriteDbg("ZXML: compression failed (zlib error %d)", rc);
        return false;
    }
    memcpy(&out[0], "ZXML", 4);
    WriteLE32(&out[4], static_cast<uint32_t>(packed));
    WriteLE32(&out[8], static_cast<uint32_t>(size));
    out.resize(kZxmlHeaderSize + packed);
    container->swap(out);
    return true;
}
