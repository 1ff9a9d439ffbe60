// The "ZXML" container of XML texts and string sheets: a 12-byte little-endian header
// ("ZXML", compressed size, text size) followed by a zlib stream of the text.
#pragma once

#include <string>

constexpr unsigned long kZxmlHeaderSize = 12;
// No data file of the game comes near this; a header claiming a larger text is damaged, and
// trusting it would allocate whatever it says.
constexpr unsigned long kZxmlMaxTextSize = 64ul << 20;

// True when the bytes begin with the container's magic.
bool qzIsZxml(void const* data, unsigned long size);

// Decompresses a container held in `size` bytes into *text. A header that claims more
// bytes than follow it or an absurd text size, and a stream that does not decompress
// completely, fail with a debug line and leave *text empty.
bool qzZxmlUnpack(void const* data, unsigned long size, std::string* text);

// Packs `size` bytes of text into a container (the data tools' side).
bool qzZxmlPack(void const* text, unsigned long size, std::string* container);
