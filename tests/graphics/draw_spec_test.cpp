/*
 * Checks the values a draw specification starts with, how one combines with its parent's, and how
 * a rectangle becomes four lit vertices. Matrices act on row vectors, so the translation sits in
 * row 2 and a child's matrix is applied before its parent's. Position and alpha accumulate through
 * GetRelative, while the blend mode is inherited if unset and the tint stays the child's own. The
 * vertex cases need no display, because CreateVertsFromRect fills plain arrays that a TVertexSet
 * can then point to.
 */
#include "graphics/draw_spec.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawSpec, Constructor) {
    TDrawSpec plain(TVec2(10, 20), 0.5f, 1.0f, 0);
    EXPECT_EQ(plain.mMatrix(0, 0), 1.0f);
    EXPECT_EQ(plain.mMatrix(1, 1), 1.0f);
    EXPECT_EQ(plain.mMatrix(2, 0), 10.0f);
    EXPECT_EQ(plain.mMatrix(2, 1), 20.0f);
    EXPECT_EQ(plain.mAlpha, 0.5f);
    EXPECT_EQ(plain.mFlags, 0u);
    // -1 marks a blend mode that was not set, which lets a parent's mode through in GetRelative.
    EXPECT_EQ(plain.mBlendMode, -1);
    EXPECT_EQ(plain.mTint.r, 1.0f);
    EXPECT_EQ(plain.mTint.a, 1.0f);
    EXPECT_EQ(plain.mSourceRect[2], 0);

    TDrawSpec scaled(TVec2(10, 20), 1.0f, 2.0f, 1);
    EXPECT_EQ(scaled.mMatrix(0, 0), 2.0f);
    EXPECT_EQ(scaled.mMatrix(1, 1), 2.0f);
    EXPECT_EQ(scaled.mMatrix(2, 0), 10.0f);  // the position is not scaled
    EXPECT_EQ(scaled.mMatrix(2, 1), 20.0f);
    EXPECT_EQ(scaled.mFlags, 1u);
}

TEST(DrawSpec, CompositionUnderParent) {
    TDrawSpec parent(TVec2(100, 100), 0.5f, 2.0f, 3);
    parent.mBlendMode = kBlendAdditiveAlpha;
    parent.mTint = TColor(1, 0, 0, 1);
    TDrawSpec child(TVec2(5, 0), 0.5f, 1.0f, 1);
    child.mTint = TColor(0, 1, 0, 1);

    // The parent scales the child's offset before adding its own: 5 * 2 + 100 = 110. Alphas
    // multiply to 0.25, and flags 3 and 1 combine to 2, as an exclusive or gives.
    TDrawSpec r = child.GetRelative(parent);
    TVec2 origin = TVec2(0, 0) * r.mMatrix;
    EXPECT_FLOAT_EQ(origin.x, 110);
    EXPECT_FLOAT_EQ(origin.y, 100);
    EXPECT_FLOAT_EQ(r.mAlpha, 0.25f);
    EXPECT_EQ(r.mFlags, 2u);
    EXPECT_EQ(r.mBlendMode, kBlendAdditiveAlpha);
    EXPECT_EQ(r.mTint.r, 0.0f);  // tints do not propagate
    EXPECT_EQ(r.mTint.g, 1.0f);

    // A mode set on the child wins over the parent's additive one.
    TDrawSpec own(TVec2(), 1, 1, 0);
    own.mBlendMode = kBlendNormal;
    EXPECT_EQ(own.GetRelative(parent).mBlendMode, kBlendNormal);

    // The source rectangle and centre flags describe the parent's own picture and must not reach a
    // child.
    TDrawSpec flagParent(TVec2(), 1, 1, TDrawSpec::kUseSourceRect | TDrawSpec::kUseCenter);
    TDrawSpec flagChild(TVec2(), 1, 1, 0);
    EXPECT_EQ(flagChild.GetRelative(flagParent).mFlags, 0u);
}

TEST(VertexRecord, DefaultsAndVertexSet) {
    TTransformedLitVert v;
    EXPECT_EQ(v.mPos.z, 0.0f);
    EXPECT_EQ(v.mDiffuse.value, 0u);
    EXPECT_EQ(v.mUV.x, 0.0f);

    TTransformedLitVert quad[4];
    TVertexSet set(quad, 4);
    // The kind follows from the vertex type passed to the constructor, 2 here and 3 for pre-scaled
    // vertices. The set refers to the caller's array rather than a copy, so that array must
    // outlive it.
    EXPECT_EQ(set.GetKind(), 2u);
    EXPECT_EQ(set.GetVertices(), quad);
    set.SetCount(3);
    EXPECT_EQ(set.GetCount(), 3u);

    TPreScaledTransformedLitVert pre[2];
    TVertexSet preSet(pre, 2);
    EXPECT_EQ(preSet.GetKind(), 3u);
    EXPECT_EQ(preSet.GetCount(), 2u);
}

TEST(VertexRecord, CreateVertsFromRect) {
    TTransformedLitVert verts[4];
    TVec2 corners[4] = {TVec2(0, 0), TVec2(8, 0), TVec2(8, 8), TVec2(0, 8)};
    TVec2 uv[2] = {TVec2(0.25f, 0.5f), TVec2(0.75f, 1.0f)};
    // The position is added to each corner, and uv holds the top-left and bottom-right texture
    // coordinates. Colours are packed with alpha in the top byte and truncated: 0.5 * 255 = 127.5
    // becomes 0x7F.
    CreateVertsFromRect(TVec2(3, 4), verts, corners, uv, TMat3(), 1.0f, TColor(1, 0.5f, 0, 1));

    float const expected[4][4] = {
        {3, 4, 0.25f, 0.5f}, {11, 4, 0.75f, 0.5f}, {11, 12, 0.75f, 1.0f}, {3, 12, 0.25f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(verts[i].mPos.x, expected[i][0]) << i;
        EXPECT_EQ(verts[i].mPos.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(verts[i].mPos.z, 0.1f);
        EXPECT_FLOAT_EQ(verts[i].mRhw, 0.5f);
        EXPECT_EQ(verts[i].mUV.x, expected[i][2]) << i;
        EXPECT_EQ(verts[i].mUV.y, expected[i][3]) << i;
        EXPECT_EQ(verts[i].mDiffuse.value, 0xFFFF7F00u);
        EXPECT_EQ(verts[i].mSpecular.value, 0xFF000000u);
    }

    TMat3 moved;
    moved.row[2] = TVec3(100, 0, 1);
    TVec2 quad[4] = {TVec2(0, 0), TVec2(1, 0), TVec2(1, 1), TVec2(0, 1)};
    // An alpha of 1.2 is held at 255 and, in the next call, -0.1 at 0. That call starts from
    // corners already moved by 100, which does not matter as just its colours are checked.
    CreateVertsFromRect(TVec2(0, 0), verts, quad, uv, moved, 1.2f, TColor(1, 1, 1, 1));
    EXPECT_EQ(quad[1].x, 101.0f);  // corners are transformed in place
    EXPECT_EQ(verts[0].mDiffuse.Alpha(), 255);

    CreateVertsFromRect(TVec2(0, 0), verts, quad, uv, TMat3(), -0.1f, TColor(2, 1, 1, 1));
    EXPECT_EQ(verts[0].mDiffuse.Alpha(), 0);
    EXPECT_EQ(verts[0].mDiffuse.Red(), 254);  // tints are not clamped: 510 keeps its low byte
}

}  // namespace
