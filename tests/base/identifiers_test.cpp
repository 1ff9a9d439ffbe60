/*
 * Checks the hardware fingerprint and the GUID and computer id derived from it by letting the
 * lookup read a scratch proc and sys tree instead of the real one. A test writes the interface
 * files first and then asks for an identifier; with no files the lookup fails and the identifiers
 * fall back to a zero fingerprint. Seeding rand makes the last GUID word predictable.
 */
#include "base/identifiers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

namespace {

// Points the fingerprint at a scratch machine with one interface (or none) on the default
// route, never at this machine's own interfaces.
class Identifiers : public testing::Test {
protected:
    void SetUp() override {
        qzSetHardwareRoots(mDir.Join("proc").c_str(), mDir.Join("sys").c_str());
    }
    // The roots stay set after a test ends, so the real paths are put back for whatever runs next
    // in the process.
    void TearDown() override { qzSetHardwareRoots("/proc", "/sys"); }

    // The route with destination and mask zero is the default route and names eth0 as its
    // interface. Tests call this repeatedly with new addresses, so the lookup has to read the
    // files each time; a cached address would fail them.
    void SetAddress(std::string const& address) {
        mDir.WriteFile("sys/class/net/eth0/address", address + "\n");
        mDir.WriteFile("sys/class/net/eth0/flags", "0x1003\n");
        mDir.WriteFile("proc/net/route",
                       "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                       "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\n");
    }

    qztest::TempDir mDir;
};

// The first address byte is the lowest byte of the value: 00:1a:2b:3c:4d:5e gives 0x3C2B1A00 in
// the low half and 0x5E4D above it.
TEST_F(Identifiers, FingerprintHoldsTheAddressInItsLowSixBytes) {
    struct {
        char const* address;
        unsigned long long fingerprint;
    } const cases[] = {
        {"00:1a:2b:3c:4d:5e", 0x00005E4D3C2B1A00ull},
        {"fe:dc:ba:98:76:54", 0x0000547698BADCFEull},
        {"00:00:00:00:00:01", 0x0000010000000000ull},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.address);
        SetAddress(c.address);
        long long fingerprint = 0;
        ASSERT_TRUE(GetHardwareFingerprint(fingerprint));
        EXPECT_EQ(static_cast<unsigned long long>(fingerprint), c.fingerprint);
        // On a little-endian machine, bytes 6 and 7 in memory are the top 16 bits, which a
        // six-byte address leaves at zero.
        unsigned char const* bytes = reinterpret_cast<unsigned char const*>(&fingerprint);
        EXPECT_EQ(bytes[6], 0);
        EXPECT_EQ(bytes[7], 0);
    }
}

TEST_F(Identifiers, NoAddressLeavesTheFingerprintAndSaysSo) {
    // A value other than 0 shows that a failed lookup leaves the caller's variable alone.
    long long fingerprint = 1234;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GetHardwareFingerprint(fingerprint));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GetMACAddress returned 0x00000005\n");
    EXPECT_EQ(fingerprint, 1234);
}

TEST_F(Identifiers, GuidIsFingerprintTimeAndRand) {
    SetAddress("00:1a:2b:3c:4d:5e");
    srand(77);
    long expectedRand = rand();
    // Seeding again replays the same sequence, so the GUID must take the first rand() value after
    // the seed.
    srand(77);
    // The clock may tick during the call, so the time word is held between two readings rather
    // than compared with one.
    long before = static_cast<long>(time(nullptr));
    long words[4] = {};
    qzGenerateGUID(words);
    long after = static_cast<long>(time(nullptr));
    EXPECT_EQ(words[0], 0x3C2B1A00L);
    EXPECT_EQ(words[1], 0x00005E4DL);
    EXPECT_GE(words[2], before);
    EXPECT_LE(words[2], after);
    EXPECT_EQ(words[3], expectedRand);

    srand(5);
    long r = rand();
    srand(5);
    str text = qzGenerateGUIDStr();
    ASSERT_EQ(text.length(), 32u);
    for (unsigned i = 0; i < 32; ++i) {
        EXPECT_TRUE(isxdigit(text[i]) && !isupper(text[i])) << text.c_str();
    }
    // The first two words are printed as eight digits each, 3c2b1a00 and 00005e4d. Digits 16 to 23
    // hold the time and are not compared.
    EXPECT_EQ(std::string(text.c_str(), 16), "3c2b1a0000005e4d");
    EXPECT_EQ(std::string(text.c_str() + 24), str::getFormatted("%08lx", r).c_str());
    EXPECT_EQ(text.substr(0, 16), qzGenerateGUIDStr().substr(0, 16));
    EXPECT_NE(text, qzGenerateGUIDStr());  // rand differs between calls
}

TEST_F(Identifiers, GuidWithoutAddressStartsWithZeros) {
    // The failed lookup prints its message to stdout; capturing it keeps the test log quiet, and
    // the text is dropped.
    testing::internal::CaptureStdout();
    str text = qzGenerateGUIDStr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(text.c_str(), 16), "0000000000000000");
}

// Accepts 16 characters from a range of 32 codes, '@' to '_'.
bool IsComputerId(str const& id) {
    if (id.length() != 16) {
        return false;
    }
    for (unsigned i = 0; i < 16; ++i) {
        if (id[i] < 0x40 || id[i] > 0x5F) {
            return false;
        }
    }
    return true;
}

TEST_F(Identifiers, ComputerIdIsStableAndDiffersBetweenAddresses) {
    char const* const addresses[] = {
        "00:1a:2b:3c:4d:5e", "00:1a:2b:3c:4d:5f", "01:1a:2b:3c:4d:5e", "00:1a:2b:3c:4c:5e",
        "ff:ff:ff:ff:ff:ff", "80:00:00:00:00:00", "00:00:00:00:00:80", "00:00:00:00:00:01",
        "00:00:00:00:01:00", "00:00:00:01:00:00", "00:00:01:00:00:00", "00:01:00:00:00:00",
    };
    // Equal ids collapse in the set, so the size check at the end fails if two addresses share
    // one.
    std::set<std::string> ids;
    for (char const* address : addresses) {
        SCOPED_TRACE(address);
        SetAddress(address);
        str id = qzGetComputerId();
        EXPECT_TRUE(IsComputerId(id)) << id.c_str();
        EXPECT_EQ(id, qzGetComputerId());
        ids.insert(id.c_str());
    }

    // No address: the id of the zero fingerprint, also stable, and unlike the others.
    qztest::TempDir none;
    qzSetHardwareRoots(none.Join("proc").c_str(), none.Join("sys").c_str());
    testing::internal::CaptureStdout();
    str zero = qzGetComputerId();
    str again = qzGetComputerId();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(IsComputerId(zero)) << zero.c_str();
    EXPECT_EQ(zero, again);
    ids.insert(zero.c_str());
    // Twelve addresses and the zero fingerprint make 13 ids. The all-zero address is not in the
    // list, since its fingerprint would be zero as well and the two ids would be equal.
    EXPECT_EQ(ids.size(), sizeof addresses / sizeof addresses[0] + 1);
}

}  // namespace
