/*
 * Checks the vector, matrix, colour and rectangle types against values worked out by hand. Vectors
 * are rows multiplied from the left, so translation sits in a matrix's last row and a product
 * applies its left factor first; the matrix tests depend on that convention throughout. Rotations
 * and other rounded results are compared with a tolerance, values that must come through unchanged
 * exactly. The colour and rectangle tests concentrate on the edges: channels out of range, byte
 * order and rectangles that do not overlap.
 */
#include "base/color.h"
#include "base/rect.h"
#include "base/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kPi = 3.14159265358979f;

void ExpectVec(TVec2 v, float x, float y) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
}

TEST(Vec2, ArithmeticLengthAndNormalize) {
    TVec2 a(3, 4);
    EXPECT_FLOAT_EQ(a.Length(), 5.0f);
    EXPECT_FLOAT_EQ(a.LengthSquared(), 25.0f);
    ExpectVec(a + TVec2(1, 1), 4, 5);
    ExpectVec(a - TVec2(1, 1), 2, 3);
    ExpectVec(a * 2.0f, 6, 8);
    ExpectVec(0.5f * a, 1.5f, 2);
    ExpectVec(-a, -3, -4);
    a += TVec2(1, 2);
    ExpectVec(a, 4, 6);
    TVec2 n(3, 4);
    n.Normalize();
    ExpectVec(n, 0.6f, 0.8f);
    TVec2 zero;
    // A zero vector stays zero; dividing by its length would give NaN.
    zero.Normalize();
    ExpectVec(zero, 0, 0);
    float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN differs from itself, so the comparison must go component by component as floats;
    // comparing the bytes would call these equal.
    EXPECT_TRUE(TVec2(nan, 0) != TVec2(nan, 0));
    EXPECT_FALSE(TVec2(1, 2) != TVec2(1, 2));
    ExpectVec(TVec2(TVec3(7, 8, 9)), 7, 8);
    TVec3 v3(TVec4(1, 2, 3, 4));
    EXPECT_EQ(v3.z, 3.0f);
    TVec4 v4(TVec3(1, 2, 3), 9);
    EXPECT_EQ(v4.w, 9.0f);
}

TEST(Mat3, IdentityScaleRotateKeepTranslation) {
    ExpectVec(TVec2(12, -3) * TMat3(), 12, -3);

    TMat3 m;
    m.row[2] = TVec3(5, 7, 1);
    m.Scale(2);
    // Scale leaves the translation row alone: (1, 1) * 2 + (5, 7) = (7, 9). Were the row scaled
    // too, the result would be (12, 16).
    ExpectVec(TVec2(1, 1) * m, 7, 9);

    TMat3 r;
    r.row[2] = TVec3(10, 20, 1);
    r.Rotate(kPi / 2);
    // A quarter turn takes (1, 0) to (0, 1); the untouched translation (10, 20) is then added.
    ExpectVec(TVec2(1, 0) * r, 10, 21);
    EXPECT_EQ(r(2, 0), 10.0f);
    EXPECT_EQ(r(2, 1), 20.0f);

    TMat3 reset(2, 3, 4, 5, 6, 7, 8, 9, 10);
    reset.Identity();
    ExpectVec(TVec2(4, 5) * reset, 4, 5);
}

TEST(Mat3, ProductsComposeRowVectorsLeftToRight) {
    TMat3 scale(2, 0, 0, 0, 2, 0, 0, 0, 1);
    TMat3 move(1, 0, 0, 0, 1, 0, 100, 50, 1);
    // Scale first, then move.
    ExpectVec(TVec2(1, 1) * (scale * move), 102, 52);
    // Moving first means the offset is scaled as well: (1 + 100) * 2 = 202 and (1 + 50) * 2 = 102.
    ExpectVec(TVec2(1, 1) * (move * scale), 202, 102);

    // The 9s and b's 7s are markers that must not reach the product. Only the upper 2x2 parts are
    // multiplied, for example p(0, 0) = 1 * 0 + 2 * 1 = 2.
    TMat3 a(1, 2, 9, 3, 4, 9, 5, 6, 1);
    TMat3 b(0, 1, 9, 1, 0, 9, 7, 7, 1);
    TMat3 p = Multiply2x2(a, b);
    EXPECT_EQ(p(0, 0), 2.0f);
    EXPECT_EQ(p(0, 1), 1.0f);
    EXPECT_EQ(p(1, 0), 4.0f);
    EXPECT_EQ(p(1, 1), 3.0f);
    EXPECT_EQ(p(0, 2), 0.0f);
    EXPECT_EQ(p(1, 2), 0.0f);
    EXPECT_EQ(p(2, 0), 5.0f);  // a's translation passes through
    EXPECT_EQ(p(2, 1), 6.0f);
}

TEST(Mat4, ProductsAndPointTransforms) {
    TMat4 m;
    m.Scale(2, 3, 4);
    TVec3 p = TVec3(1, 1, 1) * m;
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 3);
    EXPECT_FLOAT_EQ(p.z, 4);

    TMat4 t(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1);
    // Scaling gives (2, 6, 12), then the move adds (10, 20, 30).
    TVec4 q = TVec4(1, 2, 3, 1) * (m * t);
    EXPECT_FLOAT_EQ(q.x, 12);
    EXPECT_FLOAT_EQ(q.y, 26);
    EXPECT_FLOAT_EQ(q.z, 42);
    EXPECT_FLOAT_EQ(q.w, 1);

    TMat4 y;
    y.RotateY(kPi / 2);
    // Fixes the sense of rotation: a positive quarter turn takes x to -z and z to x.
    TVec3 xAxis = TVec3(1, 0, 0) * y;
    TVec3 zAxis = TVec3(0, 0, 1) * y;
    EXPECT_NEAR(xAxis.x, 0, 1e-6);
    EXPECT_NEAR(xAxis.z, -1, 1e-6);
    EXPECT_NEAR(zAxis.x, 1, 1e-6);
    EXPECT_NEAR(zAxis.z, 0, 1e-6);
}

void ExpectRows(TMat4 const& m, float const (&rows)[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(m(r, c), rows[r][c], 1e-5f) << "row " << r << " column " << c;
        }
    }
}

TEST(Mat4, RotateAxisAboutATiltedAxis) {
    // Axis (0.6, 0, 0.8) by a quarter turn: s = 1, c = 0, t = 1 in the rows of the formula.
    TMat4 r;
    r.RotateAxis(TVec3(0.6f, 0, 0.8f), kPi / 2);
    ExpectRows(r, {{0.36f, 0.8f, 0.48f, 0}, {-0.8f, 0, 0.6f, 0}, {0.48f, -0.6f, 0.64f, 0},
                   {0, 0, 0, 1}});
    TVec3 onAxis = TVec3(0.6f, 0, 0.8f) * r;
    EXPECT_NEAR(onAxis.x, 0.6f, 1e-6);
    EXPECT_NEAR(onAxis.y, 0, 1e-6);
    EXPECT_NEAR(onAxis.z, 0.8f, 1e-6);

    // The rotation multiplies on the right: a translation's last row is rotated with it.
    TMat4 t(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1);
    t.RotateAxis(TVec3(0.6f, 0, 0.8f), kPi / 2);
    // Last row: 10 * 0.36 - 20 * 0.8 + 30 * 0.48 = 2, 10 * 0.8 - 30 * 0.6 = -10 and 10 * 0.48 + 20
    // * 0.6 + 30 * 0.64 = 36.
    ExpectRows(t, {{0.36f, 0.8f, 0.48f, 0}, {-0.8f, 0, 0.6f, 0}, {0.48f, -0.6f, 0.64f, 0},
                   {2, -10, 36, 1}});

    // The axis is not normalised: (1, 0, 1) by a half turn has t = 2, c = -1.
    TMat4 h;
    h.RotateAxis(TVec3(1, 0, 1), kPi);
    // The corners are 1 * t + c = 2 - 1 = 1 and the x-z terms 1 * 1 * t = 2; a unit axis would
    // give 0 and 1 there.
    ExpectRows(h, {{1, 0, 2, 0}, {0, -1, 0, 0}, {2, 0, 1, 0}, {0, 0, 0, 1}});
}

TEST(Mat4, OffsetPerspective) {
    TMat4 m;
    // Near 1, far 101, a right-angle field of view and aspect 2: m(1, 1) = 1 / tan(45 degrees) =
    // 1, m(0, 0) is half of that, and m(2, 2) = 101 / 100.
    m.OffsetPerspective(1, 101, kPi / 2, 2, TVec2(0, 0));
    EXPECT_NEAR(m(0, 0), 0.5f, 1e-6);
    EXPECT_NEAR(m(1, 1), 1.0f, 1e-6);
    EXPECT_EQ(m(2, 0), 0.0f);
    EXPECT_EQ(m(2, 1), 0.0f);
    EXPECT_NEAR(m(2, 2), 1.01f, 1e-6);
    EXPECT_EQ(m(2, 3), 1.0f);
    EXPECT_NEAR(m(3, 2), -1.01f, 1e-6);
    EXPECT_EQ(m(3, 3), 0.0f);
    // Undivided: near maps to z 0 and w 1, far to z = w.
    TVec3 nearPoint = TVec3(0, 0, 1) * m;
    EXPECT_NEAR(nearPoint.z, 0, 1e-5);
    // z = 101 * 1.01 - 1.01 = 101, the same as w, so the quotient is 1.
    TVec4 farPoint = TVec4(0, 0, 101, 1) * m;
    EXPECT_NEAR(farPoint.z / farPoint.w, 1, 1e-5);

    m.OffsetPerspective(1, 101, kPi / 2, 2, TVec2(1, -1));
    // At the limits 1 and -1 the entry is a fixed -10000 whatever the sign; at half the range the
    // sign is kept.
    EXPECT_EQ(m(2, 0), -10000.0f);
    EXPECT_EQ(m(2, 1), -10000.0f);
    m.OffsetPerspective(1, 101, kPi / 2, 2, TVec2(0.5f, -0.5f));
    EXPECT_FLOAT_EQ(m(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(m(2, 1), -1.0f);
}

TEST(Color32, PacksFloatColours) {
    struct Case {
        TColor in;
        unsigned expected;
    } const cases[] = {
        {TColor(1, 1, 1, 1), 0xFFFFFFFFu},
        {TColor(0.5f, 0.5f, 0.5f, 0.5f), 0x7F7F7F7Fu},
        {TColor(-1, 0, 0, 1), 0xFF000000u},
        // A channel above 1 is held at 255 instead of spilling into the next one.
        {TColor(2.0f, 0, 0, 0), 0x00FF0000u},
        {TColor(0, 0, 7.5f, 1), 0xFF0000FFu},
        {TColor(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1), 0xFF000000u},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(TColor32(c.in).value, c.expected) << std::hex << c.expected;
    }
}

TEST(Color32, ChannelsAndMemoryOrder) {
    TColor32 c(1, 2, 3, 4);
    EXPECT_EQ(c.value, 0x04010203u);
    EXPECT_EQ(c.Red(), 1);
    EXPECT_EQ(c.Green(), 2);
    EXPECT_EQ(c.Blue(), 3);
    EXPECT_EQ(c.Alpha(), 4);
    unsigned char const* bytes = reinterpret_cast<unsigned char const*>(&c);
    // This order holds on a little-endian machine, where the lowest byte of the value, blue, comes
    // first.
    EXPECT_EQ(bytes[0], 3);  // blue, green, red, alpha
    EXPECT_EQ(bytes[3], 4);
    c.SetRed(0xAA);
    c.SetAlpha(0xBB);
    c.SetGreen(0xCC);
    c.SetBlue(0xDD);
    // Each setter may replace only its own byte, so the order of the calls does not matter.
    EXPECT_EQ(c.value, 0xBBAACCDDu);
    EXPECT_EQ(TColor32().value, 0u);
}

TEST(Rect, UnionAndIntersect) {
    TRect a(0, 0, 10, 10), b(20, 20, 30, 30), c(5, -5, 15, 8);
    TRect u;
    // The union is the smallest rectangle around both, so it also covers the gap between them.
    u.Union(a, b);
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.bottom, 30);
    EXPECT_EQ(u.right, 30);

    TRect overlap;
    overlap.Intersect(a, c);
    EXPECT_EQ(overlap.left, 5);
    EXPECT_EQ(overlap.top, 0);
    EXPECT_EQ(overlap.right, 10);
    EXPECT_EQ(overlap.bottom, 8);

    TRect disjoint;
    disjoint.Intersect(a, b);
    // The left edge is max(0, 20) = 20 and the right would be min(10, 30) = 10; it is raised to
    // 20, so the width is 0 and never negative.
    EXPECT_EQ(disjoint.left, 20);
    EXPECT_EQ(disjoint.top, 20);
    EXPECT_EQ(disjoint.right - disjoint.left, 0);
    EXPECT_EQ(disjoint.bottom - disjoint.top, 0);

    TRect sideBySide;  // overlaps vertically only
    sideBySide.Intersect(a, TRect(12, 2, 20, 6));
    // Each axis is limited by itself: the width collapses to 0 while the shared height from 2 to 6
    // remains.
    EXPECT_EQ(sideBySide.right - sideBySide.left, 0);
    EXPECT_EQ(sideBySide.bottom - sideBySide.top, 4);

    TURect clip(1, 2, 3, 4);
    EXPECT_EQ(clip.left, 1u);
    EXPECT_EQ(clip.bottom, 4u);
}

}  // namespace
