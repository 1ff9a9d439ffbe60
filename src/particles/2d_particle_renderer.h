// Draws each live particle as a quad in screen space: sized by the texture and the
// particle's scale, turned by its up vector, tinted by its colour and, with an animated
// texture, showing its frame. All renderers build their quads in one shared vertex buffer
// that grows to twice the need and never shrinks, so drawing allocates nothing from frame
// to frame, and each system draws all its particles in one call.
//
// The record as this renderer reads it, in floats: 0-1 position, 2-3 up, 4 scale,
// 5-8 colour, 9 frame.
#pragma once

#include <cstdint>

#include "graphics/draw_spec.h"
#include "particles/particle_renderer.h"

class T2dParticleRenderer : public TParticleRenderer {
public:
    static constexpr int kPrototypeFloats = 10;
    // Four-vertex quads are addressed with 16-bit indices: one draw call reaches this many.
    static constexpr unsigned kMaxIndexedQuads = 65536 / 4;

    T2dParticleRenderer();
    ~T2dParticleRenderer() override;
    T2dParticleRenderer(T2dParticleRenderer const&) = delete;
    T2dParticleRenderer& operator=(T2dParticleRenderer const&) = delete;

    void Draw(TVec3 const& origin, float alpha, std::list<float*>& particles,
              int capacity) override;
    void SetTexture(boost::shared_ptr<TTexture> texture) override;
    // Only "blendmode" is known; other names are ignored.
    void SetRendererOption(str name, float const (&values)[4]) override;
    float* GetPrototypeParticle() override { return mPrototype; }
    int GetPrototypeParticleSize() override { return kPrototypeFloats; }
    str GetLuaInitString() override;

    // The vertices of one particle: four-vertex quads (the "i" variants) or two triangles of
    // six; the whole texture, or the corners uv0 and uv1 of a frame.
    void MakeQuad2di(TTransformedLitVert* vertices, float const* record, TVec3 const& origin,
                     float alpha);
    void MakeQuad2d(TTransformedLitVert* vertices, float const* record, TVec3 const& origin,
                    float alpha);
    void MakeQuad2diuv(TTransformedLitVert* vertices, float const* record, TVec3 const& origin,
                       float alpha, TVec2 const& uv0, TVec2 const& uv1);
    void MakeQuad2duv(TTransformedLitVert* vertices, float const* record, TVec3 const& origin,
                      float alpha, TVec2 const& uv0, TVec2 const& uv1);

    uint32_t GetBlendMode() const { return mBlendMode; }
    TVec2 const& GetTextureSize() const { return mTextureSize; }
    bool IsSixVertexMode() const { return mSixVertexMode; }

    // The shared buffers, as the last Draw left them.
    static TTransformedLitVert* GetVertBuffer() { return mVertBuffer; }
    static unsigned GetVertBufferSize() { return mVertBufferSize; }
    static unsigned short* GetIndices() { return mIndices; }
    static unsigned GetIndexedQuads() { return mIndexedQuads; }

private:
    // Grows the shared buffers to hold capacity particles; false when memory runs out.
    bool PrepareBuffers(int capacity, unsigned vertsPerParticle);
    void FillQuad(TTransformedLitVert* vertices, float const* record, TVec3 const& origin,
                  float alpha, bool six, TVec2 const* uv0, TVec2 const* uv1);

    static int mParticleSystems;
    static TTransformedLitVert* mVertBuffer;
    static unsigned mVertBufferSize;
    static unsigned short* mIndices;
    static unsigned mIndexedQuads;

    uint32_t mBlendMode;
    TVec2 mTextureSize;
    float mPrototype[kPrototypeFloats];
    boost::shared_ptr<TTexture> mTexture;
    bool mSixVertexMode;
};
