// Integer points and rectangles. Right and bottom lie just past the covered area.
#pragma once

#include <cstdint>

struct TPoint {
    int32_t x = 0, y = 0;

    TPoint() = default;
    TPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}
};

struct TRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    TRect() = default;
    TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    // this = the smallest rectangle holding a and b.
    void Union(TRect const& a, TRect const& b);
    // this = the overlap of a and b; rectangles that do not overlap give an empty one
    // (width or height 0 at the overlap's corner), never negative sizes.
    void Intersect(TRect const& a, TRect const& b);
};

// The renderer's clipping and fill rectangle (a scissor box of right - left by bottom - top).
struct TURect {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;

    TURect() = default;
    TURect(unsigned int l, unsigned int t, unsigned int r, unsigned int b)
        : left(l), top(t), right(r), bottom(b) {
        Check();
    }

    void Check() {}
};

static_assert(sizeof(TPoint) == 8 && sizeof(TRect) == 16 && sizeof(TURect) == 16, "rect layout");
