/*
 * Combines two rectangles edge by edge, taking the outer edges for a union and the inner ones for
 * an overlap.
 */
#include "base/rect.h"

#include <algorithm>

void TRect::Union(TRect const& a, TRect const& b) {
    left = std::min(a.left, b.left);
    top = std::min(a.top, b.top);
    right = std::max(a.right, b.right);
    bottom = std::max(a.bottom, b.bottom);
}

void TRect::Intersect(TRect const& a, TRect const& b) {
    left = std::max(a.left, b.left);
    top = std::max(a.top, b.top);
    // Spans 0 to 10 and 20 to 30 give left 20 and right 20, not 10.
    right = std::max(left, std::min(a.right, b.right));
    bottom = std::max(top, std::min(a.bottom, b.bottom));
}
