// A still picture or a looping animation of the restaurant scene, optionally pulsing, blended
// or washed toward white by the scale that a Lua command reports.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "graphics/draw_spec.h"
#include "files/xml_node.h"
#include "levels/restaurant_overlay.h"

class TRamAnimation;
class TStaticOverlayHelperRefresh;
class TTexture;

class TStaticOverlay : public TRestaurantOverlay {
public:
    TStaticOverlay(int layer, str name, str path, TXmlNode* node, str mask);
    ~TStaticOverlay() override;

    void Update(float seconds) override;
    void Draw() override;
    void SwapOutAsset(str name, str path, TXmlNode* node, str mask) override;

    // What "StoreBlendComputationResult" does: only the class static changes.
    void StoreBlendScaleComputation(float scale) { sBlendComputationResult = scale; }
    void SetFadeTimer(float period);
    boost::shared_ptr<TTexture> GetTexture() const;
    TVec2 GetFrameLocation(int frame) const;

    // "AdditiveAlpha" 2, "Subtractive" 3, "Multiplicative" 4, anything else 0.
    static int32_t BlendModeFromName(str name);
    // One colour channel washed toward white: (c x s) + ((1 - s) x 255), each product
    // truncated, the sum wrapped to 8 bits.
    static uint8_t WashChannel(uint8_t channel, float scale);
    // True for a path that names an animation: ".anm" after at least one character.
    static bool IsAnimationPath(str path);

    TDrawSpec mSpec;
    TStaticOverlayHelperRefresh* mRefreshTask;
    float mBlendScale;
    str mCommand;
    boost::shared_ptr<TTexture> mTexture;
    boost::shared_ptr<TTexture> mWashedTexture;
    boost::shared_ptr<TRamAnimation> mAnimation;
    float mPulsePeriod;
    float mPulseClock;
    // A document parsed for this overlay alone, kept while the refresh task points to it.
    boost::shared_ptr<TXmlNode> mDocument;

    static float sBlendComputationResult;

protected:
    // The asset swap of this class, also run by the constructor.
    void SwapStaticAsset(str name, str path, TXmlNode* node, str mask);

private:
    void Wash();
};
