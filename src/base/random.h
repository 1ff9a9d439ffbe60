// TRandom: the Mersenne Twister generator (MT19937) with a state that can be saved into a
// buffer and restored, so gameplay randomness can be snapshotted and rolled back.
#pragma once

#include <cstdint>

class TRandom {
public:
    // Words of the state vector, and the size of the saved state: the index, then the words.
    static constexpr int kStateWords = 624;
    static constexpr unsigned int kSavedStateSize = 4 + kStateWords * 4;

    // Seeded with a fixed key: every generator made this way gives the same sequence.
    TRandom();

    void Seed(unsigned int seed);
    // count is at least 1; only the low 32 bits of each key word are used.
    void SeedArray(unsigned long* key, unsigned int count);

    unsigned int Rand32();
    // From 0 up to but never including 1.
    float RandFloat();
    // From lo to hi inclusive; always consumes two outputs.
    int RandRange(int lo, int hi);

    // Writes the saved state and returns 0, or returns kSavedStateSize without writing when
    // the buffer is null or smaller than that.
    unsigned int SaveState(void* buffer, unsigned int size) const;
    // Loads a state written by SaveState.
    void RestoreState(void const* buffer);

private:
    void Twist();

    uint32_t mState[kStateWords];
    int32_t mIndex;
};
