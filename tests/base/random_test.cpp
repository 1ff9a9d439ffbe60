#include "base/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

void PutLE32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

// The state word that tempers to the given output.
uint32_t Untemper(uint32_t y) {
    y ^= y >> 18;
    y ^= (y << 15) & 0xEFC60000u;
    uint32_t x = y;
    for (int i = 0; i < 5; ++i) {
        x = y ^ ((x << 7) & 0x9D2C5680u);
    }
    return x ^ (x >> 11) ^ (x >> 22);
}

// A generator whose next outputs are exactly the given values.
TRandom WithNextOutputs(std::vector<uint32_t> const& outputs) {
    std::vector<unsigned char> saved(TRandom::kSavedStateSize, 0);
    PutLE32(saved.data(), 0);
    for (size_t i = 0; i < outputs.size(); ++i) {
        PutLE32(saved.data() + 4 + 4 * i, Untemper(outputs[i]));
    }
    TRandom r;
    r.RestoreState(saved.data());
    return r;
}

TEST(Random, MatchesTheReferenceGenerator) {
    TRandom r;
    r.Seed(5489);
    EXPECT_EQ(r.Rand32(), 3499211612u);
    EXPECT_EQ(r.Rand32(), 581869302u);
    EXPECT_EQ(r.Rand32(), 3890346734u);

    // Several regenerations of the vector, against the standard library's MT19937.
    for (unsigned int seed : {0u, 1u, 5489u, 0xFFFFFFFFu}) {
        TRandom mine;
        mine.Seed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(mine.Rand32(), reference()) << "seed " << seed << " output " << i;
        }
    }

    unsigned long key[4] = {0x123, 0x234, 0x345, 0x456};
    r.SeedArray(key, 4);
    EXPECT_EQ(r.Rand32(), 1067595299u);
    EXPECT_EQ(r.Rand32(), 955945823u);
    EXPECT_EQ(r.Rand32(), 477289528u);

    // Only the low 32 bits of a key word count.
    unsigned long wide[4] = {0x100000123ul, 0x234, 0x345, 0x456};
    r.SeedArray(wide, 4);
    EXPECT_EQ(r.Rand32(), 1067595299u);
}

TEST(Random, FreshGeneratorsAgreeAndDifferFromOtherSeeds) {
    TRandom a;
    TRandom b;
    TRandom c;
    unsigned long key[4] = {0xD4C4CF4B, 0x3E2019A7, 0xE6489797, 0x5746FCB5};
    c.SeedArray(key, 4);
    TRandom d;
    d.Seed(5489);
    int sameAsOtherSeed = 0;
    for (int i = 0; i < 1000; ++i) {
        unsigned int v = a.Rand32();
        ASSERT_EQ(v, b.Rand32());
        ASSERT_EQ(v, c.Rand32());
        sameAsOtherSeed += v == d.Rand32();
    }
    EXPECT_LT(sameAsOtherSeed, 3);
}

TEST(Random, SaveStateSizeQueriesWriteNothing) {
    TRandom r;
    EXPECT_EQ(r.SaveState(nullptr, 0), 2500u);
    EXPECT_EQ(r.SaveState(nullptr, 5000), 2500u);
    std::vector<unsigned char> buffer(2499, 0xAB);
    EXPECT_EQ(r.SaveState(buffer.data(), 2499), 2500u);
    EXPECT_EQ(buffer, std::vector<unsigned char>(2499, 0xAB));
}

TEST(Random, SavedLayoutIsIndexThenWordsLittleEndian) {
    TRandom r;
    r.Seed(5489);
    unsigned char saved[2500];
    ASSERT_EQ(r.SaveState(saved, sizeof saved), 0u);
    unsigned char const head[8] = {0x70, 0x02, 0, 0, 0x71, 0x15, 0, 0};  // 624, then 5489
    EXPECT_EQ(memcmp(saved, head, 8), 0);

    r.Rand32();
    r.Rand32();
    r.Rand32();
    ASSERT_EQ(r.SaveState(saved, sizeof saved), 0u);
    unsigned char const index3[4] = {3, 0, 0, 0};
    EXPECT_EQ(memcmp(saved, index3, 4), 0);
}

TEST(Random, RestoredGeneratorContinuesTheSequence) {
    // Saved mid-vector, at the end of the vector (index 624) and right after seeding.
    for (int drawn : {0, 1, 300, 623, 624, 1000}) {
        TRandom original;
        original.Seed(42);
        for (int i = 0; i < drawn; ++i) {
            original.Rand32();
        }
        std::vector<unsigned char> saved(original.SaveState(nullptr, 0));
        ASSERT_EQ(original.SaveState(saved.data(), saved.size()), 0u);

        TRandom copy;
        copy.RestoreState(saved.data());
        for (int i = 0; i < 1300; ++i) {
            ASSERT_EQ(copy.Rand32(), original.Rand32()) << "drawn " << drawn << ", output " << i;
        }
    }
}

TEST(Random, RestoredIndexOutOfRangeRegeneratesTheVector) {
    TRandom source;
    source.Seed(7);
    unsigned char saved[2500];
    source.SaveState(saved, sizeof saved);  // index 624

    TRandom expected;
    expected.RestoreState(saved);
    std::vector<unsigned int> outputs;
    for (int i = 0; i < 5; ++i) {
        outputs.push_back(expected.Rand32());
    }

    for (int32_t index : {625, 100000, -1, INT_MIN}) {
        PutLE32(saved, static_cast<uint32_t>(index));
        TRandom r;
        r.RestoreState(saved);
        for (unsigned int v : outputs) {
            ASSERT_EQ(r.Rand32(), v) << "index " << index;
        }
    }
}

TEST(Random, RandFloatStaysBelowOne) {
    TRandom r = WithNextOutputs({0xFFFFFFFFu, 0u, 0x80000000u});
    float top = r.RandFloat();
    EXPECT_LT(top, 1.0f);
    EXPECT_EQ(top, 0.99999994f);
    EXPECT_EQ(r.RandFloat(), 0.0f);
    EXPECT_EQ(r.RandFloat(), 0.5f);

    TRandom any;
    for (int i = 0; i < 10000; ++i) {
        float f = any.RandFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST(Random, RandRangeUsesTwoOutputsInOrder) {
    // a = first >> 5 and b = second >> 6 make 53 bits: the largest pair gives the top value.
    EXPECT_EQ(WithNextOutputs({0xFFFFFFFFu, 0xFFFFFFFFu}).RandRange(0, 9), 9);
    EXPECT_EQ(WithNextOutputs({0u, 0u}).RandRange(-5, 5), -5);
    // Only the first output's top bit set: f is exactly one half.
    EXPECT_EQ(WithNextOutputs({0x80000000u, 0u}).RandRange(0, 9), 5);
    // Only the second output set: f is just above 0 and the result stays at lo.
    EXPECT_EQ(WithNextOutputs({0u, 0xFFFFFFFFu}).RandRange(0, 9), 0);
    // Truncation towards zero on a negative range.
    EXPECT_EQ(WithNextOutputs({0x80000000u, 0u}).RandRange(-10, -1), -5);
    EXPECT_EQ(WithNextOutputs({0xFFFFFFFFu, 0xFFFFFFFFu}).RandRange(INT_MIN, INT_MAX), INT_MAX);
    EXPECT_EQ(WithNextOutputs({0u, 0u}).RandRange(INT_MIN, INT_MAX), INT_MIN);

    // f just below 1, 2/3 and 1/3 (a all ones, 1010... and 0101..., b zero): three values each.
    EXPECT_EQ(WithNextOutputs({0xFFFFFFFFu, 0u}).RandRange(-3, -1), -1);
    EXPECT_EQ(WithNextOutputs({0xAAAAAAAAu, 0u}).RandRange(-3, -1), -2);
    EXPECT_EQ(WithNextOutputs({0x55555555u, 0u}).RandRange(-3, -1), -3);
    EXPECT_EQ(WithNextOutputs({0u, 0u}).RandRange(-3, -1), -3);

    TRandom a;
    TRandom b;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(a.RandRange(3, 3), 3);
        b.Rand32();
        b.Rand32();
        ASSERT_EQ(a.Rand32(), b.Rand32());
    }

    int seen[10] = {};
    for (int i = 0; i < 2000; ++i) {
        int v = a.RandRange(0, 9);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 9);
        ++seen[v];
    }
    for (int count : seen) {
        EXPECT_GT(count, 100);
    }
}

// Negative and mixed ranges stay in range and spread evenly over every value.
TEST(Random, RandRangeSpreadsEvenlyOverNegativeRanges) {
    struct Case {
        int lo;
        int hi;
    };
    Case const cases[] = {{-3, -1}, {-2, 2}, {-1, 0}, {-10, -10}, {-7, 3}, {-1000000, -999995}};
    TRandom r;
    for (Case const& c : cases) {
        int const n = c.hi - c.lo + 1;
        std::vector<int> seen(static_cast<size_t>(n), 0);
        int const draws = 3000 * n;
        for (int i = 0; i < draws; ++i) {
            int v = r.RandRange(c.lo, c.hi);
            ASSERT_GE(v, c.lo) << c.lo << ".." << c.hi;
            ASSERT_LE(v, c.hi) << c.lo << ".." << c.hi;
            ++seen[static_cast<size_t>(v - c.lo)];
        }
        // 3000 expected per value; 2700..3300 is more than five standard deviations wide.
        for (int k = 0; k < n; ++k) {
            int count = seen[static_cast<size_t>(k)];
            EXPECT_GT(count, 2700) << c.lo << ".." << c.hi << " value " << c.lo + k;
            EXPECT_LT(count, 3300) << c.lo << ".." << c.hi << " value " << c.lo + k;
        }
    }
}

// For lo >= 0 the result is the one of truncating the whole value, so stored sequences hold.
TEST(Random, RandRangeKeepsNonNegativeResults) {
    TRandom a;
    TRandom b;
    int const ranges[][2] = {{0, 9}, {5, 17}, {0, 0}, {100, 100000}, {0, 2147483646}};
    for (int i = 0; i < 2000; ++i) {
        auto const& range = ranges[i % 5];
        uint32_t x = b.Rand32() >> 5;
        uint32_t y = b.Rand32() >> 6;
        double f = (x * 67108864.0 + y) / 9007199254740992.0;
        double span = static_cast<double>(range[1]) - range[0] + 1.0;
        int expected = static_cast<int>(range[0] + span * f);
        ASSERT_EQ(a.RandRange(range[0], range[1]), expected) << i;
    }
}

}  // namespace
