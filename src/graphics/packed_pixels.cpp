/*
 * Packs a pixel buffer into runs and rebuilds rectangles from them. Pack scans each row once,
 * appending to one run list and one pixel list shared by the whole store, while the row table
 * records where each row's runs begin. Read follows that table back, fills with zeros and copies
 * the overlapping runs on top. Free empties the store, after which Read yields only zeros.
 */
#include "graphics/packed_pixels.h"

#include <algorithm>
#include <cstring>

namespace {

// Zeros between two runs that cost less kept than a run of their own.
constexpr unsigned int kLongestKeptGap = 3;

}  // namespace

void TPackedPixels::Reset(unsigned int width, unsigned int height) {
    Free();
    mWidth = width;
    mHeight = height;
    // One entry beyond the last row, all equal, gives every row an empty range of runs.
    mRowStart.assign(size_t(height) + 1, 0);
}

void TPackedPixels::Free() {
    mWidth = mHeight = 0;
    // Swapping with an empty vector gives up the capacity, which clear() would keep and GetBytes
    // would still count.
    std::vector<uint32_t>().swap(mRowStart);
    std::vector<TRun>().swap(mRuns);
    std::vector<TColor32>().swap(mPixels);
}

size_t TPackedPixels::GetBytes() const {
    return mRowStart.capacity() * sizeof(uint32_t) + mRuns.capacity() * sizeof(TRun) +
           mPixels.capacity() * sizeof(TColor32);
}

bool TPackedPixels::Pack(TColor32 const* pixels, unsigned int columns, unsigned int rows,
                         unsigned int pitch, unsigned int width, unsigned int height) {
    Reset(width, height);
    size_t const plain = size_t(width) * height;
    if (plain < kSmallestPacked) {
        Free();
        return false;
    }
    columns = std::min(columns, width);
    rows = std::min(rows, height);
    size_t const budget = plain * sizeof(TColor32) / 2;
    for (unsigned int y = 0; y < height; ++y) {
        mRowStart[y] = uint32_t(mRuns.size());
        TColor32 const* line = pixels + size_t(y) * pitch;
        for (unsigned int x = 0; y < rows && x < columns;) {
            if (line[x].value == 0) {
                ++x;
                continue;
            }
            // end stays just past the last non-zero pixel, so trailing zeros are not stored. With
            // pixels A 0 0 0 B, gap reaches 3 and end moves from 1 to 5; a fourth zero would end
            // the run at 1.
            unsigned int end = x + 1;
            // The run goes on over short gaps of zeros.
            for (unsigned int gap = 0; end + gap < columns && gap <= kLongestKeptGap;) {
                if (line[end + gap].value != 0) {
                    end += gap + 1;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            mRuns.push_back({x, end - x, uint32_t(mPixels.size())});
            mPixels.insert(mPixels.end(), line + x, line + end);
            x = end;
        }
        // Tested after each row, so a dense image is given up early.
        if (mRuns.size() * sizeof(TRun) + mPixels.size() * sizeof(TColor32) > budget) {
            Free();
            return false;
        }
    }
    // Closes the last row's range, since Read looks at entry y + 1.
    mRowStart[height] = uint32_t(mRuns.size());
    mRuns.shrink_to_fit();
    mPixels.shrink_to_fit();
    return true;
}

void TPackedPixels::Read(int left, int top, int right, int bottom, TColor32* out,
                         size_t pitch) const {
    if (right <= left || bottom <= top) {
        return;
    }
    size_t const columns = size_t(right - left);
    for (int y = top; y < bottom; ++y) {
        TColor32* line = out + size_t(y - top) * pitch;
        std::fill(line, line + columns, TColor32(0u));
        if (y < 0 || unsigned(y) >= mHeight) {
            continue;
        }
        for (uint32_t r = mRowStart[size_t(y)]; r < mRowStart[size_t(y) + 1]; ++r) {
            TRun const& run = mRuns[r];
            // With left -2 and a run at x 0, from is 0 and the copy starts at line + 2.
            int from = std::max(left, int(run.x));
            int to = std::min(right, int(run.x + run.length));
            if (from < to) {
                std::memcpy(static_cast<void*>(line + (from - left)),
                            mPixels.data() + run.first + unsigned(from - int(run.x)),
                            size_t(to - from) * sizeof(TColor32));
            }
        }
    }
}
