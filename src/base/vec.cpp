/*
 * Builds and applies the matrices that move, scale, rotate and project points. With points on the
 * left, the in-place transforms append their step on the right, so steps act on a point in call
 * order. The 2-D ones leave the translation row alone, while the 4x4 ones transform it too.
 * OffsetPerspective starts afresh and discards what the matrix held.
 */
#include "base/vec.h"

#include <cmath>

float TVec2::Length() const { return sqrtf(x * x + y * y); }

void TVec2::Normalize() {
    float len = Length();
    // A zero vector has no direction, so it stays as it is instead of being divided by zero.
    if (len != 0.0f) {
        x /= len;
        y /= len;
    }
}

TMat3::TMat3() { Identity(); }

TMat3::TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
             float m21, float m22) {
    row[0] = TVec3(m00, m01, m02);
    row[1] = TVec3(m10, m11, m12);
    row[2] = TVec3(m20, m21, m22);
}

TMat3& TMat3::Identity() {
    row[0] = TVec3(1, 0, 0);
    row[1] = TVec3(0, 1, 0);
    row[2] = TVec3(0, 0, 1);
    return *this;
}

void TMat3::Scale(float s) { *this = Multiply2x2(*this, TMat3(s, 0, 0, 0, s, 0, 0, 0, 1)); }

// With row vectors, (1, 0) goes to (c, s), so a quarter turn takes it to about (0, 1).
void TMat3::Rotate(float angle) {
    float c = cosf(angle);
    float s = sinf(angle);
    *this = Multiply2x2(*this, TMat3(c, s, 0, -s, c, 0, 0, 0, 1));
}

TMat3 operator*(TMat3 const& a, TMat3 const& b) {
    // Needs explicit zeros: the default constructor gives the identity, which would add 1 to each
    // diagonal sum.
    TMat3 r(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                r(i, j) += a(i, k) * b(k, j);
            }
        }
    }
    return r;
}

TMat3 Multiply2x2(TMat3 const& a, TMat3 const& b) {
    TMat3 r(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            for (int k = 0; k < 2; ++k) {
                r(i, j) += a(i, k) * b(k, j);
            }
        }
    }
    // Copying a's row keeps the translation: scaling by 2 leaves a translation of (5, 7) at (5,
    // 7).
    r.row[2] = a.row[2];
    return r;
}

TVec2 operator*(TVec2 const& p, TMat3 const& m) {
    return TVec2(p.x * m(0, 0) + p.y * m(1, 0) + m(2, 0), p.x * m(0, 1) + p.y * m(1, 1) + m(2, 1));
}

TMat4::TMat4() {
    row[0] = TVec4(1, 0, 0, 0);
    row[1] = TVec4(0, 1, 0, 0);
    row[2] = TVec4(0, 0, 1, 0);
    row[3] = TVec4(0, 0, 0, 1);
}

TMat4::TMat4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
             float m13, float m20, float m21, float m22, float m23, float m30, float m31,
             float m32, float m33) {
    row[0] = TVec4(m00, m01, m02, m03);
    row[1] = TVec4(m10, m11, m12, m13);
    row[2] = TVec4(m20, m21, m22, m23);
    row[3] = TVec4(m30, m31, m32, m33);
}

TMat4 operator*(TMat4 const& a, TMat4 const& b) {
    TMat4 r(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) {
                r(i, j) += a(i, k) * b(k, j);
            }
        }
    }
    return r;
}

TVec4 operator*(TVec4 const& v, TMat4 const& m) {
    float const in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; ++j) {
        for (int k = 0; k < 4; ++k) {
            out[j] += in[k] * m(k, j);
        }
    }
    return TVec4(out[0], out[1], out[2], out[3]);
}

TVec3 operator*(TVec3 const& p, TMat4 const& m) { return TVec3(TVec4(p, 1.0f) * m); }

void TMat4::Scale(float sx, float sy, float sz) {
    *this = *this * TMat4(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
}

// The axis must have unit length, or the result is no longer a pure rotation.
void TMat4::RotateAxis(TVec3 const& a, float angle) {
    float s = sinf(angle);
    float c = cosf(angle);
    float t = 1.0f - c;
    TMat4 r(t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y, 0,
            t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x, 0,
            t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c, 0,
            0, 0, 0, 1);
    *this = *this * r;
}

void TMat4::RotateY(float angle) { RotateAxis(TVec3(0, 1, 0), angle); }

namespace {

// Projection-centre shift for a lens offset; an offset of exactly one half-width has no
// finite shift and takes a large fixed value.
float LensShift(float o) {
    float m = fabsf(o);
    if (m == 1.0f) {
        return -10000.0f;
    }
    // Grows without bound towards one half-width: 0.5 gives 1, 0.75 gives 3.
    return o / (1.0f - m);
}

}  // namespace

void TMat4::OffsetPerspective(float nearZ, float farZ, float fovY, float aspect,
                              TVec2 const& offset) {
    float cot = cosf(fovY / 2) / sinf(fovY / 2);
    // nearZ and farZ must differ. With 1 and 3, q is 1.5: z = 3 gives 3 * 1.5 - 1.5 = 3, and
    // dividing by w = 3 yields depth 1.
    float q = farZ / (farZ - nearZ);
    row[0] = TVec4(cot / aspect, 0, 0, 0);
    row[1] = TVec4(0, cot, 0, 0);
    // The final 1 copies z into w, so the shift, multiplied by z here, is the same at every depth
    // after the division.
    row[2] = TVec4(LensShift(offset.x), LensShift(offset.y), q, 1);
    row[3] = TVec4(0, 0, -nearZ * q, 0);
}
