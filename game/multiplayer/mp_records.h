// The partner's events on the wire: seven packed records, each a type byte and then its fields
// without padding, multi-byte fields little-endian; and the escape encoding that carries a
// record as text with no zero byte.
//
// The writers fill the start of the caller's buffer and return the record's length; given a
// size below that length they write nothing and return 0. The readers check nothing.
#pragma once

#include "base/str.h"

enum EMPMessageType {
    kMPStationClick = 0,
    kMPPartySeated = 1,
    kMPPartyPickup = 2,
    kMPPartyRelease = 3,
    kMPPartyBenched = 4,
    kMPHeartbeat = 5,
    kMPPing = 6,
    kMPUnknown = 7,
};

// Records of types 0-5 carry a game time no later than this past the receiver's clock.
constexpr unsigned kMPRecordFutureLimitMs = 5000;

int CreateStationClick(char* buf, int size, unsigned int time, unsigned short station,
                       unsigned char detail);
int CreatePartySeated(char* buf, int size, unsigned int time, unsigned short party,
                      unsigned short table, unsigned char seat);
int CreatePartyPickup(char* buf, int size, unsigned int time, unsigned short party);
int CreatePartyRelease(char* buf, int size, unsigned int time, unsigned short party);
int CreatePartyBenched(char* buf, int size, unsigned int time, unsigned short party);
int CreateHeartbeat(char* buf, int size, unsigned int time);
int CreatePing(char* buf, int size, unsigned int timer, unsigned char isAnswer,
               unsigned char showResult);

void ParseStationClick(char const* buf, unsigned int& time, unsigned short& station,
                       unsigned char& detail);
void ParsePartySeated(char const* buf, unsigned int& time, unsigned short& party,
                      unsigned short& table, unsigned char& seat);
void ParsePartyPickup(char const* buf, unsigned int& time, unsigned short& party);
void ParsePartyRelease(char const* buf, unsigned int& time, unsigned short& party);
void ParsePartyBenched(char const* buf, unsigned int& time, unsigned short& party);
void ParseHeartbeat(char const* buf, unsigned int& time);
void ParsePing(char const* buf, unsigned int& timer, unsigned char& isAnswer,
               unsigned char& showResult);

// The type byte read signed: 0-6 as they are, 7-127 as 7, bytes 0x80-0xFF negative.
int GetMPMessageType(char const* buf);
// The length of a record of that type; 0 for any other value.
int GetMPRecordLength(int type);

// Bytes 0x00 and 0x01 become 0x01 followed by the byte plus one; the rest are copied. Empty
// when count is below 1.
str QzBinaryEncode(char const* bytes, int count);
// Reverses the encoding into buffer. When the decoded bytes would not fit in size it writes
// nothing and returns false. A trailing lone 0x01 decodes as 0xFF.
bool QzBinaryDecode(str const& text, char* buffer, int size);
// How many bytes the text decodes to (decoding itself does not say).
int QzBinaryDecodedLength(str const& text);

// Whether a received record may be played: text is what arrived, record its decoding. Its
// length must be exactly its type's, and a record of types 0-5 must not lie more than
// kMPRecordFutureLimitMs past clockMs (a ping carries the sender's timer, not game time).
// A refused record writes one debug line.
bool CheckMPRecord(str const& text, char const* record, unsigned int clockMs);
