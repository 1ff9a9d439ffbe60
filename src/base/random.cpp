#include "base/random.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kN = TRandom::kStateWords;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

// The double just below 2^-32: even the largest output narrows to a float below 1.
constexpr double kFloatScale = 2.3283063671497593e-10;

void PutLE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetLE32(unsigned char const* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

TRandom::TRandom() {
    unsigned long key[4] = {0xD4C4CF4Bul, 0x3E2019A7ul, 0xE6489797ul, 0x5746FCB5ul};
    SeedArray(key, 4);
}

void TRandom::Seed(unsigned int seed) {
    mState[0] = seed;
    for (int i = 1; i < kN; ++i) {
        uint32_t prev = mState[i - 1];
        mState[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    mIndex = kN;
}

void TRandom::SeedArray(unsigned long* key, unsigned int count) {
    Seed(19650218u);
    if (!key || count == 0) {
        return;
    }
    int i = 1;
    unsigned int j = 0;
    for (unsigned int k = count > unsigned(kN) ? count : unsigned(kN); k > 0; --k) {
        uint32_t prev = mState[i - 1];
        mState[i] = (mState[i] ^ ((prev ^ (prev >> 30)) * 1664525u)) +
                    static_cast<uint32_t>(key[j]) + j;
        ++i;
        ++j;
        if (i >= kN) {
            mState[0] = mState[kN - 1];
            i = 1;
        }
        if (j >= count) {
            j = 0;
        }
    }
    for (int k = kN - 1; k > 0; --k) {
        uint32_t prev = mState[i - 1];
        mState[i] = (mState[i] ^ ((prev ^ (prev >> 30)) * 1566083941u)) -
                    static_cast<uint32_t>(i);
        ++i;
        if (i >= kN) {
            mState[0] = mState[kN - 1];
            i = 1;
        }
    }
    mState[0] = 0x80000000u;
}

namespace {

inline uint32_t Mix(uint32_t upper, uint32_t lower, uint32_t far) {
    uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}

}  // namespace

void TRandom::Twist() {
    // The word kM ahead wraps around at kN - kM, and the last word pairs with the new first:
    // three loops instead of a remainder per word, the same words.
    int k = 0;
    for (; k < kN - kM; ++k) {
        mState[k] = Mix(mState[k], mState[k + 1], mState[k + kM]);
    }
    for (; k < kN - 1; ++k) {
        mState[k] = Mix(mState[k], mState[k + 1], mState[k + kM - kN]);
    }
    mState[kN - 1] = Mix(mState[kN - 1], mState[0], mState[kM - 1]);
    mIndex = 0;
}

unsigned int TRandom::Rand32() {
    if (mIndex >= kN) {
        Twist();
    }
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

float TRandom::RandFloat() {
    return static_cast<float>(static_cast<double>(Rand32()) * kFloatScale);
}

int TRandom::RandRange(int lo, int hi) {
    uint32_t a = Rand32() >> 5;
    uint32_t b = Rand32() >> 6;
    double f = (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
    // The span is taken in double so that lo and hi far apart cannot overflow. Only the offset
    // is truncated: truncating lo + offset would pull a negative lo towards zero and out of range.
    double span = static_cast<double>(hi) - static_cast<double>(lo) + 1.0;
    return static_cast<int>(static_cast<double>(lo) + std::trunc(span * f));
}

unsigned int TRandom::SaveState(void* buffer, unsigned int size) const {
    if (!buffer || size < kSavedStateSize) {
        return kSavedStateSize;
    }
    unsigned char* out = static_cast<unsigned char*>(buffer);
    PutLE32(out, static_cast<uint32_t>(mIndex));
    for (int i = 0; i < kN; ++i) {
        PutLE32(out + 4 + 4 * i, mState[i]);
    }
    return 0;
}

void TRandom::RestoreState(void const* buffer) {
    unsigned char const* in = static_cast<unsigned char const*>(buffer);
    int32_t index = static_cast<int32_t>(GetLE32(in));
    for (int i = 0; i < kN; ++i) {
        mState[i] = GetLE32(in + 4 + 4 * i);
    }
    // An index outside 0..624 would read outside the vector: regenerate at the next output.
    mIndex = (index < 0 || index > kN) ? kN : index;
}
