// A software surface's pixels without its transparent black: each row keeps only the runs of
// pixels that are not 0 (short gaps of 0 stay inside a run), and reads back exactly the pixels
// it was given. Sheets of animation frames are mostly empty: in this form they take a fraction
// of the plain buffer, and a frame is rebuilt from the runs when it is copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/color.h"

class TPackedPixels {
public:
    // Surfaces of fewer pixels are not worth packing.
    static constexpr size_t kSmallestPacked = 512 * 512;

    // An empty store: width x height pixels of 0.
    void Reset(unsigned int width, unsigned int height);
    // Packs the top-left columns x rows of pixels (rows pitch pixels apart) into a width x
    // height store, the rest 0. False, the store left empty, where the runs would take more
    // than half the plain buffer or the surface is small.
    bool Pack(TColor32 const* pixels, unsigned int columns, unsigned int rows, unsigned int pitch,
              unsigned int width, unsigned int height);
    // The pixels of [left, right) x [top, bottom), cut to the store, into rows pitch pixels
    // apart starting at the rectangle's top-left; pixels outside the store are 0.
    void Read(int left, int top, int right, int bottom, TColor32* out, size_t pitch) const;
    void Free();

    unsigned int GetWidth() const { return mWidth; }
    unsigned int GetHeight() const { return mHeight; }
    // What the store takes, in bytes.
    size_t GetBytes() const;

private:
    struct TRun {
        uint32_t x, length, first;  // first: the run's first pixel in mPixels
    };
    unsigned int mWidth = 0;
    unsigned int mHeight = 0;
    // Row r's runs are mRuns[mRowStart[r]] .. mRuns[mRowStart[r + 1] - 1], left to right.
    std::vector<uint32_t> mRowStart;
    std::vector<TRun> mRuns;
    std::vector<TColor32> mPixels;
};
