// How a sprite or texture is drawn (TDrawSpec), the 32-byte vertex record of all 2-D drawing
// (TTransformedLitVert) and the view that hands vertex arrays to the renderer (TVertexSet).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/color.h"
#include "base/vec.h"

// Blend modes; -1 in a TDrawSpec inherits the parent's mode.
enum EBlendMode {
    kBlendInherit = -1,
    kBlendNormal = 0,
    kBlendOpaque = 1,
    kBlendAdditiveAlpha = 2,
    kBlendSubtractive = 3,
    kBlendMultiplicative = 4,
};

struct TDrawSpec {
    enum {
        kMirrorX = 1,        // the quad's left and right corners are exchanged
        kMirrorY = 2,        // top and bottom exchanged
        kUseSourceRect = 4,  // draw only the source rectangle of the image
        kUseCenter = 8,      // the image's corner (0, 0) goes at -centre instead of centring it
    };

    TMat3 mMatrix;
    TVec2 mCenter;
    TColor mTint{1, 1, 1, 1};
    float mAlpha = 1;
    int32_t mSourceRect[4] = {0, 0, 0, 0};  // left, top, right, bottom in texture pixels
    uint32_t mFlags = 0;
    int32_t mBlendMode = kBlendInherit;

    TDrawSpec(TVec2 const& position = TVec2(), float alpha = 1.0f, float scale = 1.0f,
              unsigned int flags = 0);

    // This child's TDrawSpec composed under its parent's: transforms multiply (the child's acts
    // first), alphas multiply, mirroring toggles down the tree, -1 blend inherits; centre,
    // tint and source rectangle stay the child's own.
    TDrawSpec GetRelative(TDrawSpec const& parent) const;
};

struct TTransformedLitVert {
    TVec3 mPos;         // x, y in pixels, z a depth value
    float mRhw;         // fourth coordinate, not sent to OpenGL
    TColor32 mDiffuse;  // vertex colour and alpha
    TColor32 mSpecular; // not sent to OpenGL
    TVec2 mUV;

    TTransformedLitVert() : mPos(0, 0, 0), mDiffuse(0u), mSpecular(0u), mUV(0, 0) {}
};

// Same layout; positions are in display (or render-target) pixels rather than viewport pixels.
struct TPreScaledTransformedLitVert : TTransformedLitVert {};

// OpenGL reads these records in place with a stride of 32 bytes.
static_assert(sizeof(TTransformedLitVert) == 32, "vertex record size");
static_assert(offsetof(TTransformedLitVert, mPos) == 0, "vertex position offset");
static_assert(offsetof(TTransformedLitVert, mRhw) == 12, "vertex fourth coordinate offset");
static_assert(offsetof(TTransformedLitVert, mDiffuse) == 16, "vertex diffuse offset");
static_assert(offsetof(TTransformedLitVert, mSpecular) == 20, "vertex specular offset");
static_assert(offsetof(TTransformedLitVert, mUV) == 24, "vertex texture coordinate offset");
static_assert(sizeof(TPreScaledTransformedLitVert) == 32, "pre-scaled vertex record size");

// A non-owning view of a vertex array with its kind and count.
class TVertexSet {
public:
    enum EKind {
        kTransformedLit = 2,
        kPreScaledTransformedLit = 3,
    };

    TVertexSet(TTransformedLitVert* vertices, unsigned int count);
    TVertexSet(TPreScaledTransformedLitVert* vertices, unsigned int count);
    ~TVertexSet();
    TVertexSet(TVertexSet const&) = delete;
    TVertexSet& operator=(TVertexSet const&) = delete;

    void SetCount(unsigned int count) { mRecord->count = count; }

    unsigned int GetKind() const { return mRecord->kind; }
    TTransformedLitVert* GetVertices() const { return mRecord->vertices; }
    unsigned int GetCount() const { return mRecord->count; }

private:
    struct TRecord {
        uint32_t kind;
        TTransformedLitVert* vertices;
        uint32_t count;
    };
    TRecord* mRecord;
};

// Fills the four vertices of a textured quad. corners (top-left, top-right, bottom-right,
// bottom-left) are transformed in place; uv holds (uL, vT) and (uR, vB). The vertices form a
// triangle fan.
void CreateVertsFromRect(TVec2 const& offset, TTransformedLitVert* vertices, TVec2* corners,
                         TVec2 const* uv, TMat3 const& transform, float alpha, TColor const& tint);
