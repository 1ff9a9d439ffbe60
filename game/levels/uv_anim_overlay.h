// A textured rectangle whose texture scrolls across it, repeating.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "graphics/draw_spec.h"
#include "levels/restaurant_overlay.h"

class TTexture;

class TUVAnimOverlay : public TRestaurantOverlay {
public:
    TUVAnimOverlay(int layer, str name, str path, TXmlNode* node);

    void Update(float seconds) override;
    void Draw() override;
    void SwapOutAsset(str name, str path, TXmlNode* node, str mask) override;

    void SetRect(TRect const& rect);
    void SetAnimation(float uPeriod, float vPeriod, float tiles);

    // The low and high texture coordinate of an axis at the fraction f of its period.
    static float LowCoordinate(float f, float tiles) { return -(f * tiles); }
    static float HighCoordinate(float f, float tiles) { return tiles - f * tiles; }

    boost::shared_ptr<TTexture> mTexture;
    float mUClock;
    float mVClock;
    // Top-left, top-right, bottom-right, bottom-left.
    TTransformedLitVert mVertices[4];
    float mUPeriod;
    float mVPeriod;
    float mTiles;
};
