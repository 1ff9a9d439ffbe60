// The partner's records byte by byte, their escape encoding and the check a received record
// must pass before it is played.
#include "multiplayer/mp_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Pins down a small binary protocol from both ends: writers fill a buffer that parsers read back,
// an escape codec turns such a buffer into zero-free text, and a check accepts or refuses what was
// decoded. The early tests compare whole buffers with literal bytes, so a changed offset or byte
// order fails even if writer and parser still agree with each other. The later tests build raw
// records by hand, which lets them have lengths, types and times the writers would not produce.
// Those go through the encoder and decoder before the check sees both the text and the buffer.
typedef std::vector<unsigned char> Bytes;

// Copies through unsigned char so that bytes of 0x80 and above compare equal to the literals
// whether or not plain char is signed. Callers often ask for one byte more than the record, to see
// that the byte after it was left alone.
Bytes Head(char const* buf, int length) {
    return Bytes(reinterpret_cast<unsigned char const*>(buf),
                 reinterpret_cast<unsigned char const*>(buf) + length);
}

// The length is passed explicitly because the input may hold zero bytes, which would end a C
// string early.
str Encode(Bytes const& bytes) {
    return QzBinaryEncode(reinterpret_cast<char const*>(bytes.data()),
                          static_cast<int>(bytes.size()));
}

// Since length() stops at the first zero, an unescaped zero in the encoding would show up here as
// missing bytes.
Bytes Of(str const& text) {
    return Bytes(text.c_str(), text.c_str() + text.length());
}

// Four different bytes, each with its top bit set: a swapped order or a sign-extended byte changes
// the value read back.
unsigned const kTime = 0x89ABCDEFu;

TEST(MPRecords, EachRecordHasItsLengthAndItsFieldsLittleEndianAndReadsBack) {
    char buf[256];
    std::memset(buf, 0x5A, sizeof(buf));
    unsigned time = 0, timer = 0;
    unsigned short station = 0, party = 0, table = 0;
    unsigned char detail = 0, seat = 0, answer = 0, show = 0;

    // One type byte, four of time, two of station and one of detail make 8; the ninth byte
    // compared must still be the 0x5A fill.
    ASSERT_EQ(CreateStationClick(buf, 256, kTime, 0xBEEF, 0x81), 8);
    EXPECT_EQ(Head(buf, 9), (Bytes{0, 0xEF, 0xCD, 0xAB, 0x89, 0xEF, 0xBE, 0x81, 0x5A}));
    ParseStationClick(buf, time, station, detail);
    EXPECT_EQ(time, kTime);
    EXPECT_EQ(station, 0xBEEF);
    EXPECT_EQ(detail, 0x81);

    ASSERT_EQ(CreatePartySeated(buf, 256, kTime, 0x1234, 0xFEDC, 5), 10);
    EXPECT_EQ(Head(buf, 11),
              (Bytes{1, 0xEF, 0xCD, 0xAB, 0x89, 0x34, 0x12, 0xDC, 0xFE, 5, 0x5A}));
    ParsePartySeated(buf, time, party, table, seat);
    EXPECT_EQ(time, kTime);
    EXPECT_EQ(party, 0x1234);
    EXPECT_EQ(table, 0xFEDC);
    EXPECT_EQ(seat, 5);

    // The three party actions share a shape and differ in their type byte.
    struct {
        int (*create)(char*, int, unsigned int, unsigned short);
        void (*parse)(char const*, unsigned int&, unsigned short&);
        unsigned char type;
    } const partyRecords[] = {{&CreatePartyPickup, &ParsePartyPickup, 2},
                              {&CreatePartyRelease, &ParsePartyRelease, 3},
                              {&CreatePartyBenched, &ParsePartyBenched, 4}};
    for (auto const& record : partyRecords) {
        // The longer seated record left its own bytes at index 7, where the fill is expected after
        // a 7-byte record.
        std::memset(buf, 0x5A, sizeof(buf));
        ASSERT_EQ(record.create(buf, 256, kTime, 0x8001), 7);
        EXPECT_EQ(Head(buf, 8), (Bytes{record.type, 0xEF, 0xCD, 0xAB, 0x89, 0x01, 0x80, 0x5A}));
        // Cleared because the previous record left the same time behind, and a parser that stored
        // nothing would otherwise pass.
        time = 0;
        party = 0;
        record.parse(buf, time, party);
        EXPECT_EQ(time, kTime);
        EXPECT_EQ(party, 0x8001);
        EXPECT_EQ(GetMPMessageType(buf), record.type);
    }

    std::memset(buf, 0x5A, sizeof(buf));
    ASSERT_EQ(CreateHeartbeat(buf, 256, kTime), 5);
    EXPECT_EQ(Head(buf, 6), (Bytes{5, 0xEF, 0xCD, 0xAB, 0x89, 0x5A}));
    time = 0;
    ParseHeartbeat(buf, time);
    EXPECT_EQ(time, kTime);

    ASSERT_EQ(CreatePing(buf, 256, kTime, 1, 0xFE), 7);
    EXPECT_EQ(Head(buf, 8), (Bytes{6, 0xEF, 0xCD, 0xAB, 0x89, 1, 0xFE, 0x5A}));
    ParsePing(buf, timer, answer, show);
    EXPECT_EQ(timer, kTime);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(show, 0xFE);

    // Indexed by type byte, as is the writers table below, so the order of both must follow the
    // type numbers.
    int const lengths[] = {8, 10, 7, 7, 7, 5, 7};
    for (int type = 0; type <= 6; ++type) {
        EXPECT_EQ(GetMPRecordLength(type), lengths[type]) << type;
    }

    // Each writer, given one byte less than its record, leaves the buffer alone and returns
    // 0; given exactly its length it writes the whole record and nothing past it.
    std::function<int(char*, int)> const writers[] = {
        [](char* b, int n) { return CreateStationClick(b, n, kTime, 0xBEEF, 0x81); },
        [](char* b, int n) { return CreatePartySeated(b, n, kTime, 0x1234, 0xFEDC, 5); },
        [](char* b, int n) { return CreatePartyPickup(b, n, kTime, 0x8001); },
        [](char* b, int n) { return CreatePartyRelease(b, n, kTime, 0x8001); },
        [](char* b, int n) { return CreatePartyBenched(b, n, kTime, 0x8001); },
        [](char* b, int n) { return CreateHeartbeat(b, n, kTime); },
        [](char* b, int n) { return CreatePing(b, n, kTime, 1, 0xFE); },
    };
    for (int type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        int const length = lengths[type];
        std::memset(buf, 0x5A, sizeof(buf));
        // The refused calls come before the successful one, while the buffer still holds nothing
        // but the fill.
        EXPECT_EQ(writers[type](buf, length - 1), 0);
        // Parentheses matter: this is twelve bytes of 0x5A, while braces would make a vector of
        // the two values 12 and 0x5A.
        EXPECT_EQ(Head(buf, 12), Bytes(12, 0x5A));
        EXPECT_EQ(writers[type](buf, 0), 0);
        EXPECT_EQ(writers[type](nullptr, 256), 0);
        EXPECT_EQ(writers[type](buf, length), length);
        EXPECT_EQ(GetMPMessageType(buf), type);
        EXPECT_EQ(static_cast<unsigned char>(buf[length]), 0x5A);
    }
}

// Bytes with the top bit set come back negative, 0x80 as -128, while 7 and 127 both come back as
// 7, just past the known types 0 to 6.
TEST(MPRecords, TheTypeByteIsReadSigned) {
    struct {
        unsigned char byte;
        int type;
    } const cases[] = {{0, 0},   {1, 1},    {2, 2},     {3, 3},   {4, 4}, {5, 5},
                       {6, 6},   {7, 7},    {127, 7},   {0x80, -128}, {0xFF, -1}};
    for (auto const& c : cases) {
        char const buf[1] = {static_cast<char>(c.byte)};
        EXPECT_EQ(GetMPMessageType(buf), c.type) << int(c.byte);
    }
    // A length of 0 marks a type that has no record.
    for (int type : {7, -1, -128}) {
        EXPECT_EQ(GetMPRecordLength(type), 0) << type;
    }
}

TEST(MPRecords, EncodingEscapesZeroAndOneAndDecodesBack) {
    Bytes const sample = {0x00, 0x01, 0x02, 0xFF};
    str const encoded = Encode(sample);
    // The escape is 0x01 followed by the byte plus one: 0x00 becomes 01 01 and 0x01 becomes 01 02.
    // From 0x02 up, bytes pass unchanged.
    EXPECT_EQ(Of(encoded), (Bytes{0x01, 0x01, 0x01, 0x02, 0x02, 0xFF}));
    char out[4];
    ASSERT_TRUE(QzBinaryDecode(encoded, out, 4));
    EXPECT_EQ(Head(out, 4), sample);
    EXPECT_EQ(QzBinaryDecodedLength(encoded), 4);

    // Every byte value, alone and all together, travels without a zero and comes back.
    Bytes all;
    for (int b = 0; b < 256; ++b) {
        Bytes const one = {static_cast<unsigned char>(b)};
        str const text = Encode(one);
        EXPECT_EQ(text.length(), b <= 1 ? 2u : 1u) << b;
        char back = 0;
        ASSERT_TRUE(QzBinaryDecode(text, &back, 1)) << b;
        EXPECT_EQ(static_cast<unsigned char>(back), b);
        all.push_back(static_cast<unsigned char>(b));
    }
    // 254 bytes travel as one and two travel as a pair, which gives 254 + 4 = 258.
    str const text = Encode(all);
    // The length runs to the first zero byte, so all 258 bytes mean there is none.
    EXPECT_EQ(text.length(), 258u);
    char back[256];
    ASSERT_TRUE(QzBinaryDecode(text, back, 256));
    EXPECT_EQ(Head(back, 256), all);
    EXPECT_EQ(QzBinaryDecodedLength(text), 256);
}

TEST(MPRecords, DecodingEdges) {
    // A lone trailing escape takes the end as its byte: 0 - 1 is 0xFF.
    char out[4] = {};
    ASSERT_TRUE(QzBinaryDecode(str("\x41\x01"), out, 4));
    EXPECT_EQ(Head(out, 2), (Bytes{0x41, 0xFF}));
    EXPECT_EQ(QzBinaryDecodedLength(str("\x41\x01")), 2);

    // One byte short: false, and nothing written.
    char shortBuffer[4];
    std::memset(shortBuffer, 0x5A, sizeof(shortBuffer));
    // The limit counts decoded bytes: the six encoded ones need room for four.
    EXPECT_FALSE(QzBinaryDecode(Encode(Bytes{0x00, 0x01, 0x02, 0xFF}), shortBuffer, 3));
    EXPECT_EQ(Head(shortBuffer, 4), (Bytes{0x5A, 0x5A, 0x5A, 0x5A}));

    // Nothing decodes to nothing; nothing encodes to nothing.
    std::memset(out, 0x5A, sizeof(out));
    EXPECT_TRUE(QzBinaryDecode(str(""), out, 0));
    EXPECT_EQ(Head(out, 1), (Bytes{0x5A}));
    EXPECT_EQ(QzBinaryEncode("abc", 0).length(), 0u);
    EXPECT_EQ(QzBinaryEncode("abc", -1).length(), 0u);
}

// A record as it arrives: encoded text, and the 256-byte buffer pre-filled with 0xFF that it
// decodes into.
struct TArrived {
    // The fill must precede the decoding or it would wipe the record. The decoder's result is
    // ignored on purpose, since a text that does not fit leaves the fill, whose first byte reads
    // as type -1.
    explicit TArrived(Bytes const& bytes) : text(Encode(bytes)) {
        std::memset(record, 0xFF, sizeof(record));
        QzBinaryDecode(text, record, sizeof(record));
    }
    str text;
    char record[256];
};

// Builds the common start of a record, type and then time with the low byte first, and leaves the
// other fields zero. The length is the caller's and need not suit the type: type 2 at time 10000
// (0x2710) cut to 3 bytes is 02 10 27.
Bytes Record(int type, unsigned time, int length) {
    char buf[256];
    std::memset(buf, 0, sizeof(buf));
    buf[0] = static_cast<char>(type);
    for (int i = 0; i < 4; ++i) {
        buf[1 + i] = static_cast<char>(time >> (8 * i));
    }
    return Head(buf, length);
}

TEST(MPRecords, ARecordIsPlayedOnlyAtExactlyItsLength) {
    unsigned const clock = 10000;
    for (int type = 0; type <= 6; ++type) {
        int const length = GetMPRecordLength(type);
        for (int delta : {-1, 0, 1}) {
            // The time equals the clock, so at the right length the time limit cannot cause a
            // refusal.
            TArrived const arrived(Record(type, clock, length + delta));
            testing::internal::CaptureStderr();
            bool const ok = CheckMPRecord(arrived.text, arrived.record, clock);
            std::string const out = testing::internal::GetCapturedStderr();
            EXPECT_EQ(ok, delta == 0) << "type " << type << " length " << length + delta;
            // A refusal logs exactly one line, an accepted record none.
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), delta == 0 ? 0 : 1) << out;
        }
    }
    // A short record's missing fields would read as the buffer's 0xFF: time 0xFFFFFFFF.
    TArrived const cut(Head("\x02\x10\x27", 3));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CheckMPRecord(cut.text, cut.record, clock));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("3 bytes, not 7"), std::string::npos);

    // Unknown types, and a text too long for the buffer (which stays 0xFF), are refused.
    for (Bytes const& bytes : {Record(7, clock, 8), Record(0x80, clock, 8), Bytes(300, 0x33)}) {
        TArrived const arrived(bytes);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(CheckMPRecord(arrived.text, arrived.record, clock));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown type"), std::string::npos);
    }
    TArrived const empty(Bytes{});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CheckMPRecord(empty.text, empty.record, clock));
    testing::internal::GetCapturedStderr();
}

TEST(MPRecords, GameTimesMayLieAtMostFiveSecondsAhead) {
    unsigned const clock = 20000;
    struct {
        // With the clock at 20000, 25000 is the last time accepted and 25001 the first refused;
        // times in the past pass, down to 0.
        unsigned time;
        bool ok;
    } const times[] = {{0, true},           {clock, true},        {clock + 4999, true},
                       {clock + 5000, true}, {clock + 5001, false}, {0xFFFFFFFFu, false}};
    // Stops before type 6, the ping, whose time is not held to this limit.
    for (int type = 0; type <= 5; ++type) {
        for (auto const& t : times) {
            TArrived const arrived(Record(type, t.time, GetMPRecordLength(type)));
            testing::internal::CaptureStderr();
            EXPECT_EQ(CheckMPRecord(arrived.text, arrived.record, clock), t.ok)
                << "type " << type << " at " << t.time;
            std::string const out = testing::internal::GetCapturedStderr();
            EXPECT_EQ(out.empty(), t.ok) << out;
        }
    }
    // Near the top of the clock's range the limit does not wrap round.
    TArrived const late(Record(0, 0xFFFFFFFFu, 8));
    // The record lies 4095 ahead and is within the limit, but clock + 5000 in 32 bits would wrap
    // to 0x388 and make it look far too late.
    EXPECT_TRUE(CheckMPRecord(late.text, late.record, 0xFFFFF000u));

    // A ping carries the sender's platform timer, which may lie anywhere.
    char ping[256];
    // As a game time this would be refused against a clock of 100.
    CreatePing(ping, 256, 0xF0000000u, 0, 1);
    TArrived const farPing(Head(ping, 7));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CheckMPRecord(farPing.text, farPing.record, 100));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
