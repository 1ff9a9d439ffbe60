/*
 * Scrolls a repeating texture across a rectangle by moving the texture coordinates while the
 * corners stay put. SetRect places the corners, and SetAnimation sets the periods and the tiling.
 * Update turns each axis clock into a fraction of its period, and from that into the coordinates
 * that Draw hands to the renderer.
 */
#include "levels/uv_anim_overlay.h"

#include <cmath>

#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/scene_files.h"

namespace {

// The fraction of the period that the clock has reached, advancing the clock.
float Advance(float& clock, float period, float seconds) {
    // A period of 0 keeps the axis still and must not reach the divisions below.
    if (period == 0) {
        return 0;
    }
    clock += seconds;
    float full = std::fabs(period);
    if (clock > full) {
        // Drops the full turns: a clock of 5 with period 2 becomes 1, a fraction of 0.5. With
        // period -2 the fraction is -0.5, which scrolls the other way.
        clock -= full * std::floor(clock / full);
    }
    return clock / period;
}

}  // namespace

TUVAnimOverlay::TUVAnimOverlay(int layer, str name, str path, TXmlNode* node)
    : TRestaurantOverlay(layer, name), mUClock(0), mVClock(0), mUPeriod(0), mVPeriod(0),
      mTiles(0) {
    SwapOutAsset(name, path, node, "");
    for (TTransformedLitVert& vertex : mVertices) {
        vertex.mPos = TVec3(0, 0, 0.5f);
        vertex.mRhw = 0.5f;
        vertex.mDiffuse = TColor32(255, 255, 255, 255);
        vertex.mSpecular = TColor32(0u);
        vertex.mUV = TVec2(0, 0);
    }
}

void TUVAnimOverlay::SwapOutAsset(str name, str path, TXmlNode* node, str mask) {
    (void)name;
    (void)node;
    (void)mask;
    mTexture = TTexture::Get(path, 0);
    if (!mTexture) {
        ReportSceneFile("picture", path);
    }
    Update(0);
}

void TUVAnimOverlay::SetRect(TRect const& rect) {
    mVertices[0].mPos.x = float(rect.left);
    mVertices[0].mPos.y = float(rect.top);
    mVertices[1].mPos.x = float(rect.right);
    mVertices[1].mPos.y = float(rect.top);
    mVertices[2].mPos.x = float(rect.right);
    mVertices[2].mPos.y = float(rect.bottom);
    mVertices[3].mPos.x = float(rect.left);
    mVertices[3].mPos.y = float(rect.bottom);
}

void TUVAnimOverlay::SetAnimation(float uPeriod, float vPeriod, float tiles) {
    mUPeriod = uPeriod;
    mVPeriod = vPeriod;
    mTiles = tiles;
    mUClock = 0;
    mVClock = 0;
    // Writes the starting coordinates at once, without advancing the clocks.
    Update(0);
}

void TUVAnimOverlay::Update(float seconds) {
    float fu = Advance(mUClock, mUPeriod, seconds);
    float fv = Advance(mVClock, mVPeriod, seconds);
    // The range stays as wide as the tile count and only shifts: 3 tiles at fraction 0.5 run from
    // -1.5 to 1.5.
    float uLow = LowCoordinate(fu, mTiles), uHigh = HighCoordinate(fu, mTiles);
    float vLow = LowCoordinate(fv, mTiles), vHigh = HighCoordinate(fv, mTiles);
    mVertices[0].mUV = TVec2(uLow, vLow);
    mVertices[1].mUV = TVec2(uHigh, vLow);
    mVertices[2].mUV = TVec2(uHigh, vHigh);
    mVertices[3].mUV = TVec2(uLow, vHigh);
}

void TUVAnimOverlay::Draw() {
    TRenderer* renderer = TRenderer::GetInstance();
    TVertexSet set(mVertices, 4);
    // The coordinates leave the range 0 to 1, so the texture has to repeat; clamping is set again
    // after the draw.
    renderer->SetTextureMapMode(TRenderer::kMapRepeat, TRenderer::kMapRepeat);
    renderer->SetTexture(mTexture);
    renderer->DrawVertices(TRenderer::kDrawTriangleFan, set);
    renderer->SetTextureMapMode(TRenderer::kMapClamp, TRenderer::kMapClamp);
}
