/*
 * Turns particle records into tinted, textured quads and submits them to the renderer. Draw sizes
 * the shared buffers through PrepareBuffers, sets texture and blend mode, has FillQuad write the
 * corners of each record, and submits the filled part. The buffers are static and go with the last
 * renderer, so their contents hold only until another renderer draws. Quads have four indexed
 * vertices, or six plain ones when the "brokenindexedverts" setting is not zero.
 */
#include "particles/2d_particle_renderer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/debug.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "platform/platform.h"

namespace {

struct TCorner {
    // Offsets are fractions of the quad's size, so the corners lie half a width and half a height
    // from the particle's position.
    float ox, oy;  // offset from the centre, in quad sizes
    float cu, cv;  // texture corner
};

// Top left, top right, bottom left, bottom right.
TCorner const kQuadCorners[4] = {
    {-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}};
// Two triangles: top left, top right, bottom left; top right, bottom right, bottom left.
TCorner const kTriangleCorners[6] = {{-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0},
                                     {-0.5f, 0.5f, 0, 1},  {0.5f, -0.5f, 1, 0},
                                     {0.5f, 0.5f, 1, 1},   {-0.5f, 0.5f, 0, 1}};

char const kBlendModeOption[] = "blendmode";
char const kBrokenIndexedVerts[] = "brokenindexedverts";

// The alpha byte scaled by the draw alpha, truncated, low 8 bits.
unsigned char ScaleAlpha(unsigned char byte, float alpha) {
    float scaled = static_cast<float>(byte) * alpha;
    // The negated test also catches NaN, which would otherwise reach the integer conversion below.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    if (scaled >= 2147483648.0f) {
        return 0;  // a multiple of 256 at this magnitude
    }
    // The step through uint32_t keeps the conversion defined for values above 255. The result
    // wraps instead of saturating: a byte of 200 at alpha 2 gives 400, which is stored as 144.
    return static_cast<unsigned char>(static_cast<uint32_t>(scaled) & 0xFFu);
}

// A frame number truncated towards zero, without undefined conversions.
long TruncateFrame(float frame) {
    // NaN fails both comparisons and becomes -1, like a value out of range. Otherwise 2.9 gives 2
    // and -0.5 gives 0.
    if (!(frame > -2147483648.0f && frame < 2147483648.0f)) {
        return -1;
    }
    return static_cast<long>(frame);
}

}  // namespace

// Counts the living renderers, which own the buffers below together. Nothing here locks, so
// renderers must be created, drawn and destroyed without overlapping in time.
int T2dParticleRenderer::mParticleSystems = 0;
TTransformedLitVert* T2dParticleRenderer::mVertBuffer = nullptr;
// Counted in vertices, not in bytes or particles.
unsigned T2dParticleRenderer::mVertBufferSize = 0;
unsigned short* T2dParticleRenderer::mIndices = nullptr;
// The number of quads mIndices covers: 0 while there is no index table, and at most
// kMaxIndexedQuads.
unsigned T2dParticleRenderer::mIndexedQuads = 0;

// The prototype is a particle at the origin with up (0, -1), scale 1, opaque white and frame 0.
// With that up vector FillQuad produces an upright quad.
T2dParticleRenderer::T2dParticleRenderer()
    : mBlendMode(0),
      mTextureSize(1, 1),
      mPrototype{0, 0, 0, -1, 1, 1, 1, 1, 1, 0},
      mSixVertexMode(TPlatform::GetConfig(kBrokenIndexedVerts, "").to_int() != 0) {
    ++mParticleSystems;
}

T2dParticleRenderer::~T2dParticleRenderer() {
    // The sizes are cleared along with the pointers. Otherwise the next renderer's PrepareBuffers
    // would find the old size large enough and draw into a null buffer.
    if (--mParticleSystems == 0) {
        delete[] mVertBuffer;
        delete[] mIndices;
        mVertBuffer = nullptr;
        mIndices = nullptr;
        mVertBufferSize = 0;
        mIndexedQuads = 0;
    }
}

void T2dParticleRenderer::SetRendererOption(str name, float const (&values)[4]) {
    if (name != kBlendModeOption) {
        return;
    }
    float mode = values[0];
    if (!(mode > 0.0f)) {  // negative or NaN
        mode = 0.0f;
    }
    // Values from 2^32 up are caught before the cast, which would be undefined for them. A
    // fraction is cut off, so 1.9 selects mode 1.
    mBlendMode = mode >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(mode);
}

// The sizes add up to 2 + 2 + 1 + 4 + 1 = 10 floats. Their order gives the offsets FillQuad and
// Draw read and the prototype fills, so all of these must change together.
str T2dParticleRenderer::GetLuaInitString() {
    return "pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\n"
           "pColor = Allocate(4);\npFrame = Allocate(1);\n";
}

bool T2dParticleRenderer::PrepareBuffers(int capacity, unsigned vertsPerParticle) {
    // With 100 particles of four vertices, 400 are needed and 800 allocated. A second system of up
    // to 200 such particles then fits without another allocation.
    unsigned long needed = static_cast<unsigned long>(capacity) * vertsPerParticle;
    if (needed > mVertBufferSize) {
        // Room for twice the pool; the buffer never shrinks while a renderer lives.
        unsigned long size = needed * 2;
        // The new block is obtained before the old one is freed, so a failure leaves the shared
        // buffer usable for the other renderers. The size limit exists because mVertBufferSize is
        // an unsigned.
        auto* vertices = size <= 0xFFFFFFFFul ? new (std::nothrow) TTransformedLitVert[size]
                                              : nullptr;
        if (!vertices) {
            WriteDbg("T2dParticleRenderer: no memory to draw %d particles", capacity);
            return false;
        }
        delete[] mVertBuffer;
        delete[] mIndices;
        mVertBuffer = vertices;
        mVertBufferSize = static_cast<unsigned>(size);
        // The index table is dropped too, and its zero count makes the four-vertex path below
        // build one for the larger buffer.
        mIndices = nullptr;
        mIndexedQuads = 0;
    }
    if (vertsPerParticle != 4) {
        return true;
    }
    // Quads past the reach of 16-bit indices are drawn in further calls reusing these.
    unsigned quads = std::min(mVertBufferSize / 4, kMaxIndexedQuads);
    if (mIndexedQuads >= quads) {
        return true;
    }
    auto* indices = new (std::nothrow) unsigned short[static_cast<size_t>(quads) * 6];
    if (!indices) {
        WriteDbg("T2dParticleRenderer: no memory for the indices of %u quads", quads);
        return false;
    }
    for (unsigned q = 0; q < quads; ++q) {
        // The last quad of a full table is 16383, whose vertices are 65532 to 65535, just within
        // an unsigned short.
        auto b = static_cast<unsigned short>(4 * q);
        unsigned short* tri = indices + 6 * q;
        // Quad 1 starts at vertex 4 and gets 4, 5, 6 and 5, 7, 6: the same two triangles, in the
        // same winding, as kTriangleCorners.
        tri[0] = b;
        tri[1] = static_cast<unsigned short>(b + 1);
        tri[2] = static_cast<unsigned short>(b + 2);
        tri[3] = static_cast<unsigned short>(b + 1);
        tri[4] = static_cast<unsigned short>(b + 3);
        tri[5] = static_cast<unsigned short>(b + 2);
    }
    delete[] mIndices;
    mIndices = indices;
    mIndexedQuads = quads;
    return true;
}

void T2dParticleRenderer::FillQuad(TTransformedLitVert* vertices, float const* r,
                                   TVec3 const& origin, float alpha, bool six, TVec2 const* uv0,
                                   TVec2 const* uv1) {
    // The quad's sides are the texture's size times the scale. The up vector is not normalised, so
    // its length scales the quad as well.
    float sx = mTextureSize.x * r[4];
    float sy = mTextureSize.y * r[4];
    float px = r[0] + origin.x;
    float py = r[1] + origin.y;
    float ux = r[2];
    float uy = r[3];
    TColor32 color(TColor(r[5], r[6], r[7], r[8]));
    color.SetAlpha(ScaleAlpha(color.Alpha(), alpha));

    TCorner const* corners = six ? kTriangleCorners : kQuadCorners;
    int count = six ? 6 : 4;
    for (int i = 0; i < count; ++i) {
        TCorner const& c = corners[i];
        TTransformedLitVert& v = vertices[i];
        // The width runs along (-uy, ux) and the height along (-ux, -uy). For a 32 by 16 texture,
        // scale 1 and up (0, -1), the top left corner lands at px - 16, py - 8.
        v.mPos.x = px - sx * uy * c.ox - sy * ux * c.oy;
        v.mPos.y = py - sy * uy * c.oy + sx * ux * c.ox;
        v.mPos.z = origin.z;
        v.mRhw = 1.0f;
        v.mDiffuse = color;
        v.mSpecular = TColor32(0u);
        if (uv0) {
            // The exact comparison with 0 works because the corner tables hold only the literals 0
            // and 1. The caller must pass both uv0 and uv1, or neither.
            v.mUV.x = c.cu == 0 ? uv0->x : uv1->x;
            v.mUV.y = c.cv == 0 ? uv0->y : uv1->y;
        } else {
            v.mUV.x = c.cu;
            v.mUV.y = c.cv;
        }
    }
}

void T2dParticleRenderer::MakeQuad2di(TTransformedLitVert* vertices, float const* record,
                                      TVec3 const& origin, float alpha) {
    FillQuad(vertices, record, origin, alpha, false, nullptr, nullptr);
}

void T2dParticleRenderer::MakeQuad2d(TTransformedLitVert* vertices, float const* record,
                                     TVec3 const& origin, float alpha) {
    FillQuad(vertices, record, origin, alpha, true, nullptr, nullptr);
}

void T2dParticleRenderer::MakeQuad2diuv(TTransformedLitVert* vertices, float const* record,
                                        TVec3 const& origin, float alpha, TVec2 const& uv0,
                                        TVec2 const& uv1) {
    FillQuad(vertices, record, origin, alpha, false, &uv0, &uv1);
}

void T2dParticleRenderer::MakeQuad2duv(TTransformedLitVert* vertices, float const* record,
                                       TVec3 const& origin, float alpha, TVec2 const& uv0,
                                       TVec2 const& uv1) {
    FillQuad(vertices, record, origin, alpha, true, &uv0, &uv1);
}

// A null texture leaves mTextureSize alone, so untextured quads keep the size of the last texture,
// or 1 by 1 if there was none.
void T2dParticleRenderer::SetTexture(boost::shared_ptr<TTexture> texture) {
    mTexture = texture;
    if (texture) {
        mTextureSize = TVec2(static_cast<float>(texture->GetWidth()),
                             static_cast<float>(texture->GetHeight()));
    }
}

void T2dParticleRenderer::Draw(TVec3 const& origin, float alpha, std::list<float*>& particles,
                               int capacity) {
    if (capacity <= 0) {
        return;
    }
    unsigned perParticle = mSixVertexMode ? 6 : 4;
    // The buffers are sized by the pool and not by the live particles, so a growing number of
    // particles does not cause reallocations.
    if (!PrepareBuffers(capacity, perParticle)) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->SetTexture(mTexture);
    // Modes the renderer does not know draw as normal blending.
    renderer->SetBlendMode(mBlendMode <= kBlendMultiplicative ? static_cast<EBlendMode>(mBlendMode)
                                                              : kBlendNormal);

    TAnimatedTexture const* animated = nullptr;
    TVec2 surface(1, 1);
    if (mTexture && mTexture->IsKindOf(TAnimatedTexture::ClassId())) {
        animated = static_cast<TAnimatedTexture const*>(mTexture.get());
        // A texture without a surface gives texel 0 rather than a division by zero.
        TPoint size = animated->GetInternalSize();
        surface = TVec2(static_cast<float>(std::max(size.x, 1)),
                        static_cast<float>(std::max(size.y, 1)));
    }

    // Shifts every quad half a pixel left and up in screen space; the depth is passed on
    // unchanged.
    TVec3 corner(origin.x - 0.5f, origin.y - 0.5f, origin.z);
    unsigned filled = 0;
    for (float* record : particles) {
        // The list never holds more than the pool; the buffer is sized for the pool.
        if (filled + perParticle > mVertBufferSize) {
            break;
        }
        TTransformedLitVert* vertices = mVertBuffer + filled;
        if (animated) {
            TRect r = animated->GetFrameRect(static_cast<int>(TruncateFrame(record[9])));
            // Frame rectangles are in texels and vertices need fractions of the surface: a left
            // edge of 64 on a surface 256 wide gives 0.25.
            TVec2 uv0(static_cast<float>(r.left) / surface.x, static_cast<float>(r.top) / surface.y);
            TVec2 uv1(static_cast<float>(r.right) / surface.x,
                      static_cast<float>(r.bottom) / surface.y);
            if (mSixVertexMode) {
                MakeQuad2duv(vertices, record, corner, alpha, uv0, uv1);
            } else {
                MakeQuad2diuv(vertices, record, corner, alpha, uv0, uv1);
            }
        } else if (mSixVertexMode) {
            MakeQuad2d(vertices, record, corner, alpha);
        } else {
            MakeQuad2di(vertices, record, corner, alpha);
        }
        filled += perParticle;
    }

    if (filled > 0) {
        if (mSixVertexMode) {
            TVertexSet set(mVertBuffer, filled);
            renderer->DrawVertices(TRenderer::kDrawTriangles, set);
        } else {
            // One call for every 16,384 quads, the reach of 16-bit indices.
            unsigned quads = filled / 4;
            // 20,000 quads take two calls, of 16,384 and 3,616. Each call starts its vertex set at
            // its own first quad, so the same indices, counted from 0, fit both.
            for (unsigned first = 0; first < quads; first += kMaxIndexedQuads) {
                unsigned count = std::min(quads - first, kMaxIndexedQuads);
                TVertexSet set(mVertBuffer + 4 * first, 4 * count);
                renderer->DrawIndexedVertices(TRenderer::kDrawTriangles, set, mIndices, count * 6);
            }
        }
    }
    // The blend mode is put back even when nothing was drawn, so this effect's mode does not carry
    // over to what is drawn next.
    renderer->SetBlendMode(kBlendNormal);
}
