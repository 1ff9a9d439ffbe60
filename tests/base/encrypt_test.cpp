/*
 * Pins the Blowfish cipher and the Base64 coding to fixed expected values, then uses the bare
 * cipher as the reference for TEncrypt, which turns key text into a nine-byte key and combines
 * both layers. Small helpers copy the arrays returned by the cipher into byte vectors and free
 * them. The TEncrypt tests follow its calling pattern: ask for the size, supply a buffer, expect
 * 0, then read GetLastSize. Later cases feed refused, cut and damaged input through the same
 * calls.
 */
#include "base/base64.h"
#include "base/blowfish.h"
#include "base/encrypt.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Two digits make one byte. Writing the bound as i + 1 < size() keeps empty text from wrapping the
// unsigned size and drops an odd last digit. A pair that does not start with a hex digit makes
// std::stoul throw.
Bytes FromHex(std::string const& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Takes ownership of an array made with new[]. The returned vector is built before hold is
// destroyed, so the copy still reads live memory. n has to be the length reported by the same
// cipher call.
Bytes Take(unsigned char* owned, int n) {
    std::unique_ptr<unsigned char[]> hold(owned);
    return Bytes(owned, owned + n);
}

// The result is 1 to 8 bytes longer than the input because whole blocks are padded too. Tests that
// need a bare block cut the result themselves.
Bytes Encipher(TBlowfish& bf, Bytes const& plain) {
    int n = -1;
    unsigned char* out = bf.EncryptString(reinterpret_cast<char const*>(plain.data()),
                                          static_cast<int>(plain.size()), &n);
    return Take(out, n);
}

// The result is cut to the length that DecryptString reports, so padding bytes are not visible
// here. Tests that inspect them call DecryptString directly.
Bytes Decipher(TBlowfish& bf, Bytes const& cipher) {
    int n = -1;
    unsigned char* out = bf.DecryptString(reinterpret_cast<char const*>(cipher.data()),
                                          static_cast<int>(cipher.size()), &n);
    return Take(out, n);
}

// All three fields are hex text. The key's byte count follows from its text, so F0E1D2 is a key of
// three bytes.
struct TVector {
    char const* key;
    char const* plain;
    char const* cipher;
};

// The published Blowfish test vectors: single blocks under 8-byte keys, then the block
// FEDCBA9876543210 under the keys of 1 to 24 bytes.
TVector const kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
    {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
    {"F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05"},
    {"F0E1D2C3B4", "FEDCBA9876543210", "B39E44481BDB1E6E"},
    {"F0E1D2C3B4A5", "FEDCBA9876543210", "9457AA83B1928C0D"},
    {"F0E1D2C3B4A596", "FEDCBA9876543210", "8BB77032F960629D"},
    {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
    {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
    {"F0E1D2C3B4A596877869", "FEDCBA9876543210", "122BA70B3AB64AE0"},
    {"F0E1D2C3B4A5968778695A", "FEDCBA9876543210", "3A833C9AFFC537F6"},
    {"F0E1D2C3B4A5968778695A4B", "FEDCBA9876543210", "9409DA87A90F6BF2"},
    {"F0E1D2C3B4A5968778695A4B3C", "FEDCBA9876543210", "884F80625060B8B4"},
    {"F0E1D2C3B4A5968778695A4B3C2D", "FEDCBA9876543210", "1F85031C19E11968"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E", "FEDCBA9876543210", "79D9373A714CA34F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00", "FEDCBA9876543210", "03429E838CE2D14B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011", "FEDCBA9876543210", "A4299E27469FF67B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F001122", "FEDCBA9876543210", "AFD5AED1C1BC96A8"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233", "FEDCBA9876543210", "10851C0E3858DA9F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344", "FEDCBA9876543210", "E6F51ED79B9DB21F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F001122334455", "FEDCBA9876543210", "64A6E14AFD36B46F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233445566", "FEDCBA9876543210",
     "80C7D7D45A5479AD"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210",
     "05044B62FA52D080"},
};

TEST(Blowfish, MatchesThePublishedVectors) {
    for (TVector const& v : kVectors) {
        SCOPED_TRACE(std::string("key ") + v.key + " plain " + v.plain);
        Bytes key = FromHex(v.key);
        // A new object for each vector keeps the key schedule of one entry from influencing the
        // next.
        TBlowfish bf;
        bf.Init(key.data(), static_cast<int>(key.size()));
        Bytes cipher = Encipher(bf, FromHex(v.plain));
        ASSERT_EQ(cipher.size(), 16u);  // the block and a whole block of padding
        // Only the first block belongs to the vector; the second is the enciphered padding and has
        // no entry in the table.
        EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 8), FromHex(v.cipher));
        EXPECT_EQ(Decipher(bf, cipher), FromHex(v.plain));
    }
}

TEST(Blowfish, PadsWithOneToEightBytesOfTheirCount) {
    Bytes key = FromHex("0123456789ABCDEF");
    TBlowfish bf;
    bf.Init(key.data(), 8);
    // The lengths lie on and around the block boundaries at 8 and 16, where the padding changes
    // from one byte to a whole block.
    for (int length : {0, 1, 7, 8, 9, 13, 15, 16, 17, 100}) {
        SCOPED_TRACE(length);
        Bytes plain(length);
        for (int i = 0; i < length; ++i) {
            // 37 is odd, so the values repeat only after 256 steps and all bytes of the longest
            // input differ. Swapped or repeated blocks would show.
            plain[i] = static_cast<unsigned char>(i * 37 + 1);
        }
        Bytes cipher = Encipher(bf, plain);
        // The padding is never empty: length 13 gives 8 - 5 = 3 and a total of 16, while length 16
        // gives 8 - 0 = 8 and a total of 24.
        int pad = 8 - length % 8;
        ASSERT_EQ(static_cast<int>(cipher.size()), length + pad);

        // Each block is enciphered on its own: the padding block is the cipher of pad bytes of
        // value pad after the tail of the data.
        Bytes lastBlock(plain.begin() + (length / 8) * 8, plain.end());
        // For length 13 the tail is the five bytes from index 8 on, filled up with three bytes of
        // value 3. For length 16 the tail is empty and the block is eight bytes of value 8.
        lastBlock.resize(8, static_cast<unsigned char>(pad));
        // Enciphering this full block adds another padding block, so just the first 8 bytes are
        // compared.
        Bytes expectedLast = Encipher(bf, lastBlock);
        EXPECT_EQ(Bytes(cipher.end() - 8, cipher.end()),
                  Bytes(expectedLast.begin(), expectedLast.begin() + 8));

        EXPECT_EQ(Decipher(bf, cipher), plain);
    }
}

// The length is the input size minus the last plain byte read as signed, and a result outside 0 to
// 8 becomes 0. With 0x03 it is 8 - 3 = 5, with 0x09 it is -1, and with 0x80 it is 8 + 128 = 136,
// so the last two both report 0.
TEST(Blowfish, PlainLengthComesFromTheLastByteAsSigned) {
    Bytes key = FromHex("F0E1D2C3B4A5968778");
    TBlowfish bf;
    bf.Init(key.data(), 9);
    struct {
        unsigned char last;
        int plainLength;
    } const cases[] = {
        {0x00, 8},  // a last byte of 0 keeps the full length
        {0x03, 5}, {0x08, 0}, {0x09, 0},  // more than the input: 0
        {0x7F, 0}, {0x80, 0}, {0xFF, 0},  // negative: the length would grow, so 0
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.last));
        Bytes block = {'a', 'b', 'c', 'd', 'e', 'f', 'g', c.last};
        Bytes cipher = Encipher(bf, block);
        // Dropping the padding block makes the chosen byte the last one of the input, where
        // DecryptString looks for the padding count.
        cipher.resize(8);
        int n = -1;
        std::unique_ptr<unsigned char[]> plain(bf.DecryptString(
            reinterpret_cast<char const*>(cipher.data()), 8, &n));
        EXPECT_EQ(n, c.plainLength);
        // The whole block is written even when the reported length is 0, so the buffer can be
        // compared in full.
        EXPECT_EQ(memcmp(plain.get(), block.data(), 8), 0);
    }
}

TEST(Blowfish, DecipheringShortAndPartialInput) {
    Bytes key = FromHex("0123456789ABCDEF");
    TBlowfish bf;
    bf.Init(key.data(), 8);

    // Starting at -1 shows that the call itself stores the 0 for empty input.
    int n = -1;
    std::unique_ptr<unsigned char[]> empty(bf.DecryptString("", 0, &n));
    EXPECT_EQ(n, 0);

    // 12 bytes are deciphered as if followed by four zero bytes; the padding byte is the
    // twelfth.
    Bytes cipher = Encipher(bf, Bytes{'x', 'y', 'z'});  // 8 bytes
    Bytes second = Encipher(bf, Bytes{1, 2, 3, 4, 5, 6, 7});
    Bytes input(cipher.begin(), cipher.end());
    input.insert(input.end(), second.begin(), second.begin() + 4);
    Bytes padded = input;
    padded.resize(16, 0);
    std::unique_ptr<unsigned char[]> partial(
        bf.DecryptString(reinterpret_cast<char const*>(input.data()), 12, &n));
    int fullLength = -1;
    std::unique_ptr<unsigned char[]> full(
        bf.DecryptString(reinterpret_cast<char const*>(padded.data()), 16, &fullLength));
    // Both buffers hold two whole blocks, so 16 bytes can be read although at most 12 are reported
    // for the partial input.
    EXPECT_EQ(memcmp(partial.get(), full.get(), 16), 0);
    // The cut block deciphers to bytes that cannot be foretold here, so the expected length is
    // calculated from the twelfth plain byte by the same signed rule.
    int expected = 12 - static_cast<signed char>(full[11]);
    EXPECT_EQ(n, expected < 0 || expected > 12 ? 0 : expected);
    // The first block arrived complete and is not affected by the cut: three letters, then 8 - 3 =
    // 5 bytes of value 5.
    EXPECT_EQ(memcmp(partial.get(), "xyz\5\5\5\5\5", 8), 0);
}

struct TBase64Case {
    char const* plain;
    char const* text;
};

TEST(Base64, EncodesAndDecodesTheStandardForm) {
    TBase64Case const cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"}, {"\x3e\x3f", "Pj8="},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        // strlen measures the plain data, so a case in this table cannot contain a zero byte.
        unsigned long n = strlen(c.plain);
        EXPECT_EQ(Base64EncodeGetLength(n), strlen(c.text));
        // The zeroed buffer gives EXPECT_STREQ a terminated text whether or not Base64Encode
        // writes a NUL.
        char text[16] = {};
        EXPECT_EQ(Base64Encode(text, c.plain, n), strlen(c.text));
        EXPECT_STREQ(text, c.text);

        unsigned char plain[16] = {};
        unsigned long m = strlen(c.text);
        // The length query sees the character count but not the '=' signs, so it is an upper bound
        // for the buffer and may exceed the bytes decoded.
        ASSERT_LE(n, Base64DecodeGetLength(m));
        EXPECT_EQ(Base64Decode(plain, c.text, m), n);
        EXPECT_EQ(memcmp(plain, c.plain, n), 0);
    }
    EXPECT_EQ(Base64EncodeGetLength(0), 0u);
    // Each started group of four characters counts as three bytes: 12 characters are three groups
    // and 9 bytes, and a 13th character opens a fourth group, making 12.
    EXPECT_EQ(Base64DecodeGetLength(12), 9u);
    EXPECT_EQ(Base64DecodeGetLength(13), 12u);
    // With a length of 0 not even a terminator may be written.
    char untouched[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(Base64Encode(untouched, "abc", 0), 0u);
    EXPECT_EQ(memcmp(untouched, "####", 4), 0);
}

TEST(Base64, CompletesShortInputAndTreatsStrangeCharactersAsZero) {
    unsigned char out[12] = {};
    EXPECT_EQ(Base64Decode(out, "Zm9vYg", 6), 4u);  // read as "Zm9vYg=="
    EXPECT_EQ(memcmp(out, "foob", 4), 0);
    EXPECT_EQ(Base64Decode(out, "Zm9vYmE", 7), 5u);  // "Zm9vYmE="
    EXPECT_EQ(memcmp(out, "fooba", 5), 0);
    EXPECT_EQ(Base64Decode(out, "Zm9vY", 5), 4u);  // "Y===": one byte from six bits
    // Y has the Base64 value 24, and its six bits become the high bits of the fourth byte: 24 << 2
    // = 0x60.
    EXPECT_EQ(out[3], 0x60);
    // Characters outside the alphabet are not skipped. The last four count as one group of zeros
    // and add three zero bytes, which makes 6 rather than 3.
    EXPECT_EQ(Base64Decode(out, "Zm9v!*\x80~", 8), 6u);
    EXPECT_EQ(memcmp(out, "foo\0\0\0", 6), 0);
}

// 9 characters of key text; the derivation ignores the last three of 12 and anything beyond.
char const kKey9[] = "Qz3kP9xLm";

// Uses the two-step call: a null output returns the needed size, then a buffer of exactly that
// size must give 0. The check is an EXPECT because the ASSERT macros need a function returning
// void.
Bytes EncryptRaw(TEncrypt& e, Bytes const& plain) {
    unsigned size = e.EncryptBinary(plain.data(), static_cast<unsigned>(plain.size()), nullptr,
                                    0, false);
    Bytes out(size);
    EXPECT_EQ(e.EncryptBinary(plain.data(), static_cast<unsigned>(plain.size()), out.data(),
                              size, false),
              0u);
    return out;
}

// Nine characters of six bits are 54 bits, which fill six bytes and part of the seventh, so the
// last two key bytes are zero. Four characters fill three bytes and leave six zero. The first four
// cases share their first nine characters and therefore their key.
TEST(Encrypt, KeyTextIsNormalisedToNineBytes) {
    Bytes plain = {'p', 'r', 'e', 'f', 's', 0, 1, 2, 3, 4, 5};
    struct {
        char const* text;
        char const* keyHex;
    } const cases[] = {
        {"Qz3kP9xLm", "433de43fdc4b980000"},
        {"Qz3kP9xLmAAA", "433de43fdc4b980000"},
        {"Qz3kP9xLm#z+", "433de43fdc4b980000"},
        {"Qz3kP9xLmABCDEFGHIJ", "433de43fdc4b980000"},
        {"Qz3k", "433de4000000000000"},
        {"", "000000000000000000"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        TEncrypt e(c.text);
        Bytes key = FromHex(c.keyHex);
        TBlowfish bf;
        // All nine bytes are passed, zeros included. Blowfish repeats the key over its schedule,
        // so leaving out the trailing zeros would give another cipher.
        bf.Init(key.data(), 9);
        EXPECT_EQ(EncryptRaw(e, plain), Encipher(bf, plain));
    }

    TEncrypt a(kKey9);
    // Differs from the first key in the ninth character alone, which shows that this character
    // still counts.
    TEncrypt b("Qz3kP9xLn");
    EXPECT_NE(EncryptRaw(a, plain), EncryptRaw(b, plain));
}

TEST(Encrypt, SizeQueriesWriteNothingAndKeepTheLastSize) {
    TEncrypt e(kKey9);
    EXPECT_EQ(e.GetLastSize(), 0u);
    // Twelve characters and the terminating NUL make the 13 bytes.
    char const data[13] = "thirteen byt";
    // The Base64 sizes include a terminating NUL: 13 bytes are padded to 16, these make six groups
    // or 24 characters, and the NUL brings it to 25.
    struct {
        unsigned length;
        bool base64;
        unsigned size;
    } const cases[] = {
        {0, false, 8}, {8, false, 16}, {13, false, 16},
        {0, true, 13}, {8, true, 25},  {13, true, 25},
    };
    for (auto const& c : cases) {
        // The trace number carries both parameters, so 131 means length 13 with Base64 on.
        SCOPED_TRACE(c.length * 10 + c.base64);
        EXPECT_EQ(e.EncryptBinary(data, c.length, nullptr, 0, c.base64), c.size);
        // A null output is a size query whatever buffer size comes with it.
        EXPECT_EQ(e.EncryptBinary(data, c.length, nullptr, 1000, c.base64), c.size);
        // A buffer one byte short gets the needed size back and stays unchanged, so there is no
        // partial output.
        std::vector<char> small(c.size - 1, '#');
        EXPECT_EQ(e.EncryptBinary(data, c.length, small.data(), c.size - 1, c.base64), c.size);
        EXPECT_EQ(small, std::vector<char>(c.size - 1, '#'));
        EXPECT_EQ(e.GetLastSize(), 0u);
    }

    std::vector<char> out(40, '#');
    ASSERT_EQ(e.EncryptBinary(data, 13, out.data(), 40, true), 0u);
    EXPECT_EQ(e.GetLastSize(), 25u);
    EXPECT_EQ(strlen(out.data()), 24u);
    EXPECT_EQ(out[25], '#');

    // A query in the other direction leaves it too.
    EXPECT_EQ(e.DecryptBinary(out.data(), 24, nullptr, 0, true), 13u);
    EXPECT_EQ(e.GetLastSize(), 25u);
    char plain[13];
    EXPECT_EQ(e.DecryptBinary(out.data(), 24, plain, 12, true), 13u);
    EXPECT_EQ(e.GetLastSize(), 25u);
    // A buffer of exactly 13 bytes is enough although the blocks hold 16, so the padding must not
    // be copied into it.
    ASSERT_EQ(e.DecryptBinary(out.data(), 24, plain, 13, true), 0u);
    EXPECT_EQ(e.GetLastSize(), 13u);
    EXPECT_EQ(memcmp(plain, data, 13), 0);
}

// The preferences reader deciphers a payload and, on a 0 result, cuts it to GetLastSize(): a
// refused input must fail there and must not leave the size of the call before.
TEST(Encrypt, RefusedInputFailsAndClearsTheLastSize) {
    TEncrypt e(kKey9);
    // Seven bytes are padded to a single block, which is why buffers of 8 suffice below.
    char const data[8] = "payload";
    Bytes cipher(8);
    ASSERT_EQ(e.EncryptBinary(data, 7, cipher.data(), 8, false), 0u);
    Bytes plain(8);
    struct {
        char const* what;
        void const* in;
        unsigned length;
    } const cases[] = {
        {"null input with a length", nullptr, 8},
        // Refused before anything is read: the buffer is far smaller than the length.
        {"over 2^30 bytes", cipher.data(), TEncrypt::kMaxInput + 1},
        {"the largest length", cipher.data(), 0xFFFFFFFFu},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool base64 : {false, true}) {
            // A successful call first sets the last size to 7, so that the 0 expected after the
            // refusal proves it was cleared.
            ASSERT_EQ(e.DecryptBinary(cipher.data(), 8, plain.data(), 8, false), 0u);
            ASSERT_EQ(e.GetLastSize(), 7u);
            EXPECT_NE(e.DecryptBinary(c.in, c.length, plain.data(), 8, base64), 0u);
            EXPECT_EQ(e.GetLastSize(), 0u);

            ASSERT_EQ(e.EncryptBinary(data, 7, cipher.data(), 8, false), 0u);
            ASSERT_EQ(e.GetLastSize(), 8u);
            Bytes out(64, 0xEE);
            EXPECT_EQ(e.EncryptBinary(c.in, c.length, out.data(), 64, base64), TEncrypt::kRefused);
            EXPECT_EQ(e.GetLastSize(), 0u);
            EXPECT_EQ(out, Bytes(64, 0xEE));
            // A size query gets no size that a caller would allocate.
            EXPECT_EQ(e.DecryptBinary(c.in, c.length, nullptr, 0, base64), TEncrypt::kRefused);
        }
    }
}

TEST(Encrypt, BinaryRoundTripsInBothForms) {
    TEncrypt e(kKey9);
    for (bool base64 : {false, true}) {
        // Lengths 0 to 40 cover each padding count, and the cipher sizes 8 to 48 cover each
        // remainder of the three-byte Base64 groups. At length 0 the vector's data() may be null,
        // which must be accepted when no bytes are claimed.
        for (unsigned length = 0; length <= 40; ++length) {
            SCOPED_TRACE(length * 10 + base64);
            Bytes plain(length);
            for (unsigned i = 0; i < length; ++i) {
                plain[i] = static_cast<unsigned char>(255 - i * 11);
            }
            unsigned size = e.EncryptBinary(plain.data(), length, nullptr, 0, base64);
            Bytes cipher(size);
            ASSERT_EQ(e.EncryptBinary(plain.data(), length, cipher.data(), size, base64), 0u);
            // The NUL is counted in the size but is not part of the text to decipher.
            unsigned cipherLength = base64 ? size - 1 : size;
            if (base64) {
                ASSERT_EQ(cipher.back(), 0);
            }
            unsigned plainSize = e.DecryptBinary(cipher.data(), cipherLength, nullptr, 0, base64);
            ASSERT_EQ(plainSize, length);
            // The extra byte is a guard: decryption is told of length bytes and must leave the one
            // after them at 0xEE.
            Bytes back(length + 1, 0xEE);
            ASSERT_EQ(e.DecryptBinary(cipher.data(), cipherLength, back.data(), length, base64),
                      0u);
            EXPECT_EQ(e.GetLastSize(), length);
            EXPECT_EQ(Bytes(back.begin(), back.begin() + length), plain);
            EXPECT_EQ(back[length], 0xEE);
        }
    }
}

TEST(Encrypt, StringsRoundTripThroughBase64) {
    TEncrypt e(kKey9);
    str empty = e.EncryptStr("");
    EXPECT_EQ(empty.length(), 12u);
    EXPECT_EQ(e.DecryptStr(empty), str(""));

    for (char const* text : {"a", "seven!!", "eight!!!", "name=Pellmoor;score=1200;level=7"}) {
        str cipher = e.EncryptStr(text);
        // The terminating NUL is enciphered with the text. The seven characters of the second case
        // become 8 bytes, are padded to 16 and give 24 characters; without the NUL it would be 8
        // bytes and 12 characters.
        unsigned long withNul = strlen(text) + 1;
        EXPECT_EQ(cipher.length(), Base64EncodeGetLength(withNul + 8 - withNul % 8));
        for (unsigned i = 0; i < cipher.length(); ++i) {
            EXPECT_TRUE(isalnum(cipher[i]) || cipher[i] == '+' || cipher[i] == '/' ||
                        cipher[i] == '=');
        }
        EXPECT_EQ(e.DecryptStr(cipher), str(text));
        // Another key cannot read it back.
        TEncrypt other("Zz3kP9xLm");
        EXPECT_NE(other.DecryptStr(cipher), str(text));
    }
}

TEST(Encrypt, DecryptStrOfDamagedTextIsEmptyOrBounded) {
    TEncrypt e(kKey9);
    EXPECT_EQ(e.DecryptStr(""), str(""));
    // These decode to three zero bytes, less than one block, and must still give an empty string.
    EXPECT_EQ(e.DecryptStr("!!!!"), str(""));

    // A block whose padding byte reads as 127: out of range, so nothing.
    Bytes bad = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x7F};
    Bytes cipher = EncryptRaw(e, bad);
    char text[16] = {};
    // Encoding just the first 8 bytes leaves out the real padding block, so 0x7F is taken as the
    // count and 8 - 127 is out of range.
    Base64Encode(text, cipher.data(), 8);
    EXPECT_EQ(e.DecryptStr(text), str(""));

    // Plain data without a NUL is read no further than its own end.
    Bytes noNul = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    cipher = EncryptRaw(e, noNul);
    char text2[32] = {};
    // Here both blocks are encoded. Removing the padding leaves eight letters with no NUL, so the
    // string's end has to come from the plain size.
    Base64Encode(text2, cipher.data(), cipher.size());
    EXPECT_EQ(e.DecryptStr(text2), str("ABCDEFGH"));
}

}  // namespace
