/*
 * Packs the game's events into short binary records, makes them fit for a text channel and checks
 * what comes back. Each record has its type in byte 0, a 32-bit time in bytes 1 to 4 and its own
 * fields after that, low byte first. On the way out a Create function fills a buffer and
 * QzBinaryEncode turns it into text without zero bytes. On the way in QzBinaryDecode restores the
 * bytes, and CheckMPRecord has to accept them before a Parse function reads them, because the
 * Parse functions check nothing themselves.
 */
#include "multiplayer/mp_records.h"

#include <cstring>

#include "base/debug.h"

namespace {

// Indexed by record type, so the order must follow the type numbers. Each length is 5 bytes of
// type and time plus the fields: a seated party adds 2 for the party, 2 for the table and 1 for
// the seat, which makes 10.
int const kRecordLengths[] = {8, 10, 7, 7, 7, 5, 7};

void Put8(char* buf, int at, unsigned value) { buf[at] = static_cast<char>(value & 0xFF); }

// Written byte by byte, so the layout does not depend on the machine: 0x1234 at 5 puts 0x34 in
// byte 5 and 0x12 in byte 6.
void Put16(char* buf, int at, unsigned value) {
    Put8(buf, at, value);
    Put8(buf, at + 1, value >> 8);
}

void Put32(char* buf, int at, unsigned value) {
    Put16(buf, at, value);
    Put16(buf, at + 2, value >> 16);
}

// The cast keeps a byte of 0x80 or more from being sign-extended, which would fill the upper bits
// of the numbers built from it.
unsigned Get8(char const* buf, int at) { return static_cast<unsigned char>(buf[at]); }

unsigned Get16(char const* buf, int at) { return Get8(buf, at) | Get8(buf, at + 1) << 8; }

unsigned Get32(char const* buf, int at) { return Get16(buf, at) | Get16(buf, at + 2) << 16; }

// A writer given less room than its record writes nothing.
bool Fits(char const* buf, int size, int type) {
    // Also refuses a null buffer. The Create functions then return 0, otherwise the number of
    // bytes written.
    return buf && size >= GetMPRecordLength(type);
}

// The records of the three party actions share one shape.
int CreatePartyRecord(char* buf, int size, int type, unsigned int time, unsigned short party) {
    if (!Fits(buf, size, type)) {
        return 0;
    }
    Put8(buf, 0, type);
    Put32(buf, 1, time);
    Put16(buf, 5, party);
    return 7;
}

// Needs the full 7 bytes in buf; the length is not looked at here.
void ParsePartyRecord(char const* buf, unsigned int& time, unsigned short& party) {
    time = Get32(buf, 1);
    party = static_cast<unsigned short>(Get16(buf, 5));
}

}  // namespace

// The returned length must equal the type's entry in kRecordLengths, or the receiver's
// CheckMPRecord drops the record. The same holds for the other Create functions.
int CreateStationClick(char* buf, int size, unsigned int time, unsigned short station,
                       unsigned char detail) {
    if (!Fits(buf, size, kMPStationClick)) {
        return 0;
    }
    Put8(buf, 0, kMPStationClick);
    Put32(buf, 1, time);
    Put16(buf, 5, station);
    Put8(buf, 7, detail);
    return 8;
}

int CreatePartySeated(char* buf, int size, unsigned int time, unsigned short party,
                      unsigned short table, unsigned char seat) {
    if (!Fits(buf, size, kMPPartySeated)) {
        return 0;
    }
    Put8(buf, 0, kMPPartySeated);
    Put32(buf, 1, time);
    Put16(buf, 5, party);
    Put16(buf, 7, table);
    Put8(buf, 9, seat);
    return 10;
}

int CreatePartyPickup(char* buf, int size, unsigned int time, unsigned short party) {
    return CreatePartyRecord(buf, size, kMPPartyPickup, time, party);
}

int CreatePartyRelease(char* buf, int size, unsigned int time, unsigned short party) {
    return CreatePartyRecord(buf, size, kMPPartyRelease, time, party);
}

int CreatePartyBenched(char* buf, int size, unsigned int time, unsigned short party) {
    return CreatePartyRecord(buf, size, kMPPartyBenched, time, party);
}

int CreateHeartbeat(char* buf, int size, unsigned int time) {
    if (!Fits(buf, size, kMPHeartbeat)) {
        return 0;
    }
    Put8(buf, 0, kMPHeartbeat);
    Put32(buf, 1, time);
    return 5;
}

// Bytes 1 to 4 hold a timer value here, not a stamp of the game clock, so CheckMPRecord leaves
// them unchecked.
int CreatePing(char* buf, int size, unsigned int timer, unsigned char isAnswer,
               unsigned char showResult) {
    if (!Fits(buf, size, kMPPing)) {
        return 0;
    }
    Put8(buf, 0, kMPPing);
    Put32(buf, 1, timer);
    Put8(buf, 5, isAnswer);
    Put8(buf, 6, showResult);
    return 7;
}

void ParseStationClick(char const* buf, unsigned int& time, unsigned short& station,
                       unsigned char& detail) {
    time = Get32(buf, 1);
    station = static_cast<unsigned short>(Get16(buf, 5));
    detail = static_cast<unsigned char>(Get8(buf, 7));
}

void ParsePartySeated(char const* buf, unsigned int& time, unsigned short& party,
                      unsigned short& table, unsigned char& seat) {
    time = Get32(buf, 1);
    party = static_cast<unsigned short>(Get16(buf, 5));
    table = static_cast<unsigned short>(Get16(buf, 7));
    seat = static_cast<unsigned char>(Get8(buf, 9));
}

void ParsePartyPickup(char const* buf, unsigned int& time, unsigned short& party) {
    ParsePartyRecord(buf, time, party);
}

void ParsePartyRelease(char const* buf, unsigned int& time, unsigned short& party) {
    ParsePartyRecord(buf, time, party);
}

void ParsePartyBenched(char const* buf, unsigned int& time, unsigned short& party) {
    ParsePartyRecord(buf, time, party);
}

// The time sits in the same place in every record, so CheckMPRecord uses this for the other
// stamped types too.
void ParseHeartbeat(char const* buf, unsigned int& time) { time = Get32(buf, 1); }

void ParsePing(char const* buf, unsigned int& timer, unsigned char& isAnswer,
               unsigned char& showResult) {
    timer = Get32(buf, 1);
    isAnswer = static_cast<unsigned char>(Get8(buf, 5));
    showResult = static_cast<unsigned char>(Get8(buf, 6));
}

int GetMPMessageType(char const* buf) {
    // Read as signed, so a first byte of 0xFF gives -1. Such a type is below the first known one
    // and gets length 0 from GetMPRecordLength.
    int const type = static_cast<signed char>(buf[0]);
    return type > kMPPing ? kMPUnknown : type;
}

int GetMPRecordLength(int type) {
    // The range test guards the table index; 0 stands for no such record.
    return type >= kMPStationClick && type <= kMPPing ? kRecordLengths[type] : 0;
}

// A zero byte would end the text early, so 0x00 and 0x01 are written as 0x01 followed by the value
// plus one. The bytes 05 00 01 become 05 01 01 01 02. A count below 1 gives an empty text.
str QzBinaryEncode(char const* bytes, int count) {
    str text;
    if (count < 1) {
        return text;
    }
    // Room for the worst case, where every byte needs an escape, and the terminator.
    text._reserve(static_cast<unsigned>(count) * 2 + 1);
    for (int i = 0; i < count; ++i) {
        unsigned char const byte = static_cast<unsigned char>(bytes[i]);
        if (byte <= 0x01) {
            text += static_cast<char>(0x01);
            text += static_cast<char>(byte + 1);
        } else {
            text += static_cast<char>(byte);
        }
    }
    return text;
}

// Counts what QzBinaryDecode will write and must step through the text exactly as it does, since
// the decoder relies on this count for its room.
int QzBinaryDecodedLength(str const& text) {
    char const* p = text.c_str();
    int count = 0;
    while (*p) {
        // An escape takes the byte after it, which for a lone trailing 0x01 is the end.
        p += (*p == 0x01 && p[1]) ? 2 : 1;
        ++count;
    }
    return count;
}

bool QzBinaryDecode(str const& text, char* buffer, int size) {
    // Checked before the first write, so a text too long for the buffer leaves it untouched. A
    // shorter one leaves the bytes after its end as they were, and QzBinaryDecodedLength tells how
    // many are valid.
    if (QzBinaryDecodedLength(text) > size) {
        return false;
    }
    char const* p = text.c_str();
    int at = 0;
    while (*p) {
        if (*p == 0x01) {
            // The byte after a lone trailing escape is the terminator: 0 - 1 gives 0xFF.
            buffer[at++] = static_cast<char>(static_cast<unsigned char>(p[1]) - 1);
            // Steps over one byte only when the escape is the last, so that the loop still meets
            // the terminator.
            p += p[1] ? 2 : 1;
        } else {
            buffer[at++] = *p++;
        }
    }
    return true;
}

// The record must be what QzBinaryDecode made of this same text: the type and time are read from
// the bytes, the length is counted from the text.
bool CheckMPRecord(str const& text, char const* record, unsigned int clockMs) {
    int const type = GetMPMessageType(record);
    int const length = QzBinaryDecodedLength(text);
    int const wanted = GetMPRecordLength(type);
    if (wanted == 0) {
        WriteDbg("A partner's record of unknown type %d (%d bytes) was dropped", type, length);
        return false;
    }
    // The length must match exactly, and it is tested before the time is read, so that bytes 1 to
    // 4 are known to come from this record.
    if (length != wanted) {
        WriteDbg("A partner's record of type %d has %d bytes, not %d: dropped", type, length,
                 wanted);
        return false;
    }
    if (type != kMPPing) {
        unsigned int time = 0;
        ParseHeartbeat(record, time);
        // Added in 64 bits, because near the top of the 32-bit range the sum would wrap to a small
        // number and refuse good records. Only stamps too far ahead are dropped; old ones pass.
        if (static_cast<unsigned long long>(time) >
            static_cast<unsigned long long>(clockMs) + kMPRecordFutureLimitMs) {
            WriteDbg("A partner's record of type %d stamped %u ms, more than %u ms past the "
                     "clock (%u ms): dropped",
                     type, time, kMPRecordFutureLimitMs, clockMs);
            return false;
        }
    }
    return true;
}
