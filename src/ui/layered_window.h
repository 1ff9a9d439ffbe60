// TLayeredWindow: a window whose children are sorted into numbered layers, of which one is
// shown at a time. A child adopted while the current layer is kAllLayers belongs to every
// layer. The layer lists do not own the children; one child may be listed in several layers.
#pragma once

#include <list>
#include <vector>

#include "ui/window.h"

class TLayeredWindow : public TWindow {
public:
    static constexpr int kAllLayers = -1;

    explicit TLayeredWindow(unsigned int layerCount);

    static int ClassId();
    char const* GetTypeName() override { return "TLayeredWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Also lists the child at the front of the current layer, or of every layer.
    bool AdoptChild(TWindow* child, bool notify) override;
    void OrphanChild(TWindow* child) override;

    // Hides every child, then shows those of the layer (layer 0's for kAllLayers). A layer
    // outside the table is refused with a debug line.
    void SetCurrentLayer(int layer);
    int GetCurrentLayer() const { return mCurrentLayer; }
    unsigned int GetLayerCount() const { return unsigned(mLayers.size()); }
    TWindowList const& GetLayer(unsigned int layer) const { return mLayers[layer]; }

protected:
    int mCurrentLayer;
    std::vector<TWindowList> mLayers;  // not owning
};
