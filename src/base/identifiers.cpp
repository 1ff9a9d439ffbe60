/*
 * Builds its identifiers on one value, the hardware address held in a 64-bit integer, or 0 when it
 * cannot be read. GUIDs join that value with the time and a random number, while the computer id
 * depends on it alone. The root folders are state shared by the whole file, so qzSetHardwareRoots
 * must run before the calls it is meant to affect.
 */
#include "base/identifiers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The result reported when no interface gives an address.
constexpr unsigned int kNoInterface = 5;
constexpr int kComputerIdSteps = 8;

str sProcRoot = "/proc";
str sSysRoot = "/sys";

// GetHardwareFingerprint leaves its argument untouched on failure, so the initial 0 becomes the
// result.
long long FingerprintOrZero() {
    long long fingerprint = 0;
    GetHardwareFingerprint(fingerprint);
    return fingerprint;
}

// The cast cuts the bits pushed past bit 7, which the right shift brings back at the bottom: 0x81
// by 1 gives 0x03. A count of 8, as in the last step of qzGetComputerId, wraps to 0 and returns v
// unchanged.
unsigned char RotateLeft(unsigned char v, int n) {
    n &= 7;
    return static_cast<unsigned char>((v << n) | (v >> ((8 - n) & 7)));
}

}  // namespace

void qzSetHardwareRoots(str const& procRoot, str const& sysRoot) {
    sProcRoot = procRoot;
    sSysRoot = sysRoot;
}

bool GetHardwareFingerprint(long long& fingerprint) {
    unsigned char buffer[8] = {};
    if (!qzReadHardwareAddress(sProcRoot.c_str(), sSysRoot.c_str(), buffer)) {
        printf("GetMACAddress returned 0x%08x\n", kNoInterface);
        fflush(stdout);
        return false;
    }
    memcpy(&fingerprint, buffer, sizeof buffer);
    return true;
}

void qzGenerateGUID(long* words) {
    uint64_t fingerprint = static_cast<uint64_t>(FingerprintOrZero());
    words[0] = static_cast<long>(fingerprint & 0xFFFFFFFFu);
    words[1] = static_cast<long>(fingerprint >> 32);
    words[2] = static_cast<long>(static_cast<uint32_t>(time(nullptr)));
    words[3] = static_cast<long>(static_cast<uint32_t>(rand()));
}

str qzGenerateGUIDStr() {
    long words[4];
    qzGenerateGUID(words);
    return str::getFormatted("%08x%08x%08x%08x", static_cast<unsigned int>(words[0]),
                             static_cast<unsigned int>(words[1]),
                             static_cast<unsigned int>(words[2]),
                             static_cast<unsigned int>(words[3]));
}

str qzGetComputerId() {
    long long fingerprint = FingerprintOrZero();
    unsigned char bytes[8];
    memcpy(bytes, &fingerprint, sizeof bytes);

    str id;
    for (int step = 0; step < kComputerIdSteps; ++step) {
        // Each byte is mixed with its rotated neighbour. The top fingerprint byte is always 0,
        // so the eight mixes determine the address: different addresses give different ids.
        unsigned char mix = static_cast<unsigned char>(
            bytes[step] ^ RotateLeft(bytes[(step + 1) % 8], step + 1) ^ (0x5A + 17 * step));
        // The low five bits go into the first character and the top three into the second, so no
        // bit of the mix is lost: 0xE3 at step 1 gives 0x43 and 0x4F, "CO".
        id += static_cast<char>(0x40 + (mix & 0x1F));
        id += static_cast<char>(0x40 + ((mix >> 5) | ((step & 3) << 3)));
    }
    return id;
}
