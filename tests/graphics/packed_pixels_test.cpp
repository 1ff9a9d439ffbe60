// The packed form of software surfaces: what is read back is exactly what was packed, for the
// whole surface and for any rectangle, also one reaching past the edges; surfaces that would
// not shrink to half are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/packed_pixels.h"

namespace {

unsigned const kWidth = 1024;
unsigned const kHeight = 600;

// Mostly transparent black, with opaque blobs, lone pixels, gaps of one to six zeros, and
// pixels that are transparent but not black (their colour must survive).
std::vector<TColor32> Sparse(unsigned pitch) {
    std::vector<TColor32> pixels(size_t(pitch) * kHeight, TColor32(0u));
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (unsigned y = 0; y < kHeight; ++y) {
        for (unsigned x = 0; x < kWidth; ++x) {
            bool blob = (x / 64 + y / 50) % 5 == 0 && x % 64 < 40;
            if (blob && (x % 64) % 9 != 0) {
                pixels[size_t(y) * pitch + x] = TColor32(next() | 0x01000000u);
            }
        }
        pixels[size_t(y) * pitch + (y * 7) % kWidth] = TColor32(0x00050000u);
        for (unsigned gap = 1; gap <= 6; ++gap) {
            unsigned x = 700 + gap * 20;
            pixels[size_t(y) * pitch + x] = TColor32(0xFF102030u);
            pixels[size_t(y) * pitch + x + gap + 1] = TColor32(0x80FFFFFFu);
        }
    }
    // Whatever lies past the columns given is not packed.
    for (unsigned y = 0; y < kHeight; ++y) {
        for (unsigned x = kWidth; x < pitch; ++x) {
            pixels[size_t(y) * pitch + x] = TColor32(0xFFFFFFFFu);
        }
    }
    return pixels;
}

TEST(PackedPixels, ReadsBackExactlyWhatWasPacked) {
    unsigned const pitch = kWidth + 16;
    std::vector<TColor32> image = Sparse(pitch);
    TPackedPixels packed;
    ASSERT_TRUE(packed.Pack(image.data(), kWidth, kHeight, pitch, kWidth, 1024));
    EXPECT_LT(packed.GetBytes(), size_t(kWidth) * 1024 * 4 / 4);
    EXPECT_EQ(packed.GetWidth(), kWidth);
    EXPECT_EQ(packed.GetHeight(), 1024u);

    std::vector<TColor32> all(size_t(kWidth) * 1024, TColor32(0xDEADBEEFu));
    packed.Read(0, 0, int(kWidth), 1024, all.data(), kWidth);
    for (unsigned y = 0; y < 1024; ++y) {
        for (unsigned x = 0; x < kWidth; ++x) {
            uint32_t want = y < kHeight ? image[size_t(y) * pitch + x].value : 0u;
            ASSERT_EQ(all[size_t(y) * kWidth + x].value, want) << x << ", " << y;
        }
    }

    // Rectangles inside, across run ends, and past every edge (outside reads as 0).
    struct {
        int left, top, right, bottom;
    } const rects[] = {{0, 0, 1, 1},        {35, 45, 107, 160}, {718, 10, 850, 12},
                       {-5, -3, 20, 8},     {1000, 590, 1040, 1030}, {500, 300, 501, 900}};
    for (auto const& r : rects) {
        size_t const w = size_t(r.right - r.left);
        std::vector<TColor32> part(w * size_t(r.bottom - r.top), TColor32(0xDEADBEEFu));
        packed.Read(r.left, r.top, r.right, r.bottom, part.data(), w);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                bool inside = x >= 0 && y >= 0 && unsigned(x) < kWidth && unsigned(y) < kHeight;
                uint32_t want = inside ? image[size_t(y) * pitch + size_t(x)].value : 0u;
                ASSERT_EQ(part[size_t(y - r.top) * w + size_t(x - r.left)].value, want)
                    << x << ", " << y << " in " << r.left << ", " << r.top;
            }
        }
    }
}

TEST(PackedPixels, RefusesWhatWouldNotShrinkToHalf) {
    TPackedPixels packed;
    // Opaque everywhere.
    std::vector<TColor32> dense(size_t(kWidth) * kHeight, TColor32(0xFF000000u));
    EXPECT_FALSE(packed.Pack(dense.data(), kWidth, kHeight, kWidth, kWidth, kHeight));
    EXPECT_EQ(packed.GetWidth(), 0u);
    // Every other pixel set: short gaps join the runs, which then hold every pixel.
    std::vector<TColor32> striped(size_t(kWidth) * kHeight, TColor32(0u));
    for (size_t i = 0; i < striped.size(); i += 2) {
        striped[i] = TColor32(0xFF00FF00u);
    }
    EXPECT_FALSE(packed.Pack(striped.data(), kWidth, kHeight, kWidth, kWidth, kHeight));
    // A small surface is kept plain whatever it holds.
    std::vector<TColor32> empty(256 * 256, TColor32(0u));
    EXPECT_FALSE(packed.Pack(empty.data(), 256, 256, 256, 256, 256));
    // An empty large one packs to almost nothing.
    std::vector<TColor32> none(size_t(kWidth) * kHeight, TColor32(0u));
    ASSERT_TRUE(packed.Pack(none.data(), kWidth, kHeight, kWidth, kWidth, kHeight));
    EXPECT_LT(packed.GetBytes(), size_t(8 * kHeight));
}

}  // namespace
