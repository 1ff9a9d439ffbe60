// The decorations of the restaurant scene: the root of still and animated pictures, movers,
// shadows and scrolling strips. The layer decides when the scene draws an overlay.
#pragma once

#include <cstdint>

#include "base/str.h"
#include "base/vec.h"

class TXmlNode;

class TRestaurantOverlay {
public:
    TRestaurantOverlay(int layer, str name)
        : mLayer(layer), mName(name), mMirrorWhenFlipped(false), mMirrorWhenNotFlipped(false),
          mLayoutFlipped(false) {}
    virtual ~TRestaurantOverlay() {}
    TRestaurantOverlay(TRestaurantOverlay const&) = delete;
    TRestaurantOverlay& operator=(TRestaurantOverlay const&) = delete;

    virtual void Update(float seconds) = 0;
    virtual void Draw() = 0;
    virtual void SwapOutAsset(str name, str path, TXmlNode* node, str mask) = 0;

    int GetLayer() const { return mLayer; }
    str GetName() const { return mName; }

    int32_t mLayer;
    str mName;
    // Set only by the player's own diner.
    bool mMirrorWhenFlipped;
    bool mMirrorWhenNotFlipped;
    bool mLayoutFlipped;
};

// Where a picture of the upgrade sequence goes: the sequence's registration point minus the
// frame's; (0, 0) without a node.
TVec2 sGetUpgradeLocation(TXmlNode* node, str frameName);
