/*
 * Combines drawing parameters and turns rectangles into four coloured vertices. GetRelative places
 * one TDrawSpec inside another, and CreateVertsFromRect applies a matrix to the corners and packs
 * alpha and tint into bytes. Points multiply from the left, so in a product the left matrix acts
 * first.
 */
#include "graphics/draw_spec.h"

#include <cstring>

TDrawSpec::TDrawSpec(TVec2 const& position, float alpha, float scale, unsigned int flags)
    : mAlpha(alpha), mFlags(flags) {
    if (scale != 1.0f) {
        mMatrix.Scale(scale);
    }
    // Written after the scaling, so the position itself is not scaled.
    mMatrix.row[2] = TVec3(position.x, position.y, 1);
}

TDrawSpec TDrawSpec::GetRelative(TDrawSpec const& parent) const {
    TDrawSpec out(*this);
    out.mMatrix = mMatrix * parent.mMatrix;
    out.mAlpha = mAlpha * parent.mAlpha;
    // Mirrors cancel: a mirrored child of a mirrored parent is drawn unmirrored. Other flags of
    // the parent are not passed on.
    out.mFlags = mFlags ^ (parent.mFlags & (kMirrorX | kMirrorY));
    if (mBlendMode == kBlendInherit) {
        out.mBlendMode = parent.mBlendMode;
    }
    return out;
}

TVertexSet::TVertexSet(TTransformedLitVert* vertices, unsigned int count)
    : mRecord(new TRecord{kTransformedLit, vertices, count}) {}

TVertexSet::TVertexSet(TPreScaledTransformedLitVert* vertices, unsigned int count)
    : mRecord(new TRecord{kPreScaledTransformedLit, vertices, count}) {}

TVertexSet::~TVertexSet() { delete mRecord; }

namespace {

// Truncates a channel times 255 towards zero and keeps its lowest 8 bits (a tint above 1
// wraps); values no integer can hold give 0.
unsigned char TintByte(float v) {
    float scaled = v * 255.0f;
    // Negated so that NaN, which fails both comparisons, also ends here.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) {
        return 0;
    }
    // A tint of 1.5 gives 382, which wraps to 126.
    return static_cast<unsigned char>(static_cast<long long>(scaled) & 0xFF);
}

}  // namespace

void CreateVertsFromRect(TVec2 const& offset, TTransformedLitVert* vertices, TVec2* corners,
                         TVec2 const* uv, TMat3 const& transform, float alpha,
                         TColor const& tint) {
    static int const kUVPairs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    memset(static_cast<void*>(vertices), 0, 4 * sizeof(TTransformedLitVert));
    float scaled = alpha * 255.0f;
    // Alpha is clamped instead of wrapped; 0.5 gives 127.
    int a = scaled > 0.0f ? (scaled < 255.0f ? static_cast<int>(scaled) : 255) : 0;
    TColor32 diffuse(TintByte(tint.r), TintByte(tint.g), TintByte(tint.b),
                     static_cast<unsigned char>(a));
    for (int i = 0; i < 4; ++i) {
        // Changes the caller's array, which afterwards holds the transformed corners without the
        // offset.
        corners[i] = corners[i] * transform;
        TTransformedLitVert& v = vertices[i];
        v.mDiffuse = diffuse;
        v.mSpecular = TColor32(0, 0, 0, 255);
        v.mPos = TVec3(corners[i].x + offset.x, corners[i].y + offset.y, 0.1f);
        v.mRhw = 0.5f;
        v.mUV = TVec2(uv[kUVPairs[i][0]].x, uv[kUVPairs[i][1]].y);
    }
}
