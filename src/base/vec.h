// Float vectors and matrices. Points are row vectors multiplied on the left of a matrix,
// the translation sits in the last row, and in-place transforms multiply on the right.
// Plain values: vertex records, draw specs and the GL matrix stack read them as raw memory.
#pragma once

struct TVec3;
struct TVec4;

struct TVec2 {
    float x = 0, y = 0;

    TVec2() = default;
    TVec2(float x_, float y_) : x(x_), y(y_) {}
    explicit TVec2(TVec3 const& v);

    TVec2& operator+=(TVec2 const& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    TVec2 operator-() const { return TVec2(-x, -y); }

    float LengthSquared() const { return x * x + y * y; }
    float Length() const;
    void Normalize();
};

inline TVec2 operator+(TVec2 const& a, TVec2 const& b) { return TVec2(a.x + b.x, a.y + b.y); }
inline TVec2 operator-(TVec2 const& a, TVec2 const& b) { return TVec2(a.x - b.x, a.y - b.y); }
inline TVec2 operator*(TVec2 const& v, float f) { return TVec2(v.x * f, v.y * f); }
inline TVec2 operator*(float f, TVec2 const& v) { return TVec2(v.x * f, v.y * f); }
// Exact comparison: a NaN component always differs.
inline bool operator!=(TVec2 const& a, TVec2 const& b) { return a.x != b.x || a.y != b.y; }

struct TVec3 {
    float x = 0, y = 0, z = 0;

    TVec3() = default;
    TVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    TVec3(TVec2 const& v, float z_) : x(v.x), y(v.y), z(z_) {}
    explicit TVec3(TVec4 const& v);

    TVec3& operator+=(TVec3 const& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    TVec3 operator-() const { return TVec3(-x, -y, -z); }
};

struct TVec4 {
    float x = 0, y = 0, z = 0, w = 0;

    TVec4() = default;
    TVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    TVec4(TVec3 const& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
};

inline TVec2::TVec2(TVec3 const& v) : x(v.x), y(v.y) {}
inline TVec3::TVec3(TVec4 const& v) : x(v.x), y(v.y), z(v.z) {}

// 2-D affine transform: rows 0 and 1 hold the linear part, row 2 the translation (tx, ty, 1).
struct TMat3 {
    TVec3 row[3];

    TMat3();
    TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
          float m22);

    float& operator()(int i, int j) { return (&row[i].x)[j]; }
    float operator()(int i, int j) const { return (&row[i].x)[j]; }

    TMat3& Identity();
    // Scale and rotate the linear part; the translation stays.
    void Scale(float s);
    void Rotate(float angle);
};

TMat3 operator*(TMat3 const& a, TMat3 const& b);
// Product of the 2x2 parts; a's translation passes through untransformed by b.
TMat3 Multiply2x2(TMat3 const& a, TMat3 const& b);
TVec2 operator*(TVec2 const& p, TMat3 const& m);

struct TMat4 {
    TVec4 row[4];

    TMat4();
    TMat4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
          float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);

    float& operator()(int i, int j) { return (&row[i].x)[j]; }
    float operator()(int i, int j) const { return (&row[i].x)[j]; }

    void Scale(float sx, float sy, float sz);
    void RotateAxis(TVec3 const& axis, float angle);
    void RotateY(float angle);
    // Left-handed perspective (depth 0 at near, 1 at far) whose centre is shifted by the
    // lens offset, in half-widths of the view.
    void OffsetPerspective(float nearZ, float farZ, float fovY, float aspect, TVec2 const& offset);
};

TMat4 operator*(TMat4 const& a, TMat4 const& b);
TVec4 operator*(TVec4 const& v, TMat4 const& m);
// The point with w = 1 times m, without division by w.
TVec3 operator*(TVec3 const& p, TMat4 const& m);

static_assert(sizeof(TVec2) == 8 && sizeof(TVec3) == 12 && sizeof(TVec4) == 16, "vector layout");
static_assert(sizeof(TMat3) == 36 && sizeof(TMat4) == 64, "matrix layout");
