/*
 * Keeps per-layer lists of children beside the base window's own and shows a layer by setting
 * kWindowEnabled on its members. Adopting and orphaning go through the base class first, then
 * update the lists.
 */
#include "ui/layered_window.h"

#include "base/debug.h"
#include "ui/window_manager.h"

TLayeredWindow::TLayeredWindow(unsigned int layerCount)
    : mCurrentLayer(0), mLayers(layerCount) {}

int TLayeredWindow::ClassId() {
    static int const sId = qzNewWindowClassId(nullptr);
    return sId;
}

bool TLayeredWindow::AdoptChild(TWindow* child, bool notify) {
    if (!TWindow::AdoptChild(child, notify)) {
        return false;
    }
    for (unsigned int i = 0; i < mLayers.size(); ++i) {
        if (mCurrentLayer == kAllLayers || unsigned(mCurrentLayer) == i) {
            // Removing first keeps a child adopted again from being listed twice and moves it to
            // the front.
            mLayers[i].remove(child);
            mLayers[i].push_front(child);
        }
    }
    return true;
}

void TLayeredWindow::OrphanChild(TWindow* child) {
    TWindow::OrphanChild(child);
    for (TWindowList& layer : mLayers) {
        layer.remove(child);
    }
}

void TLayeredWindow::SetCurrentLayer(int layer) {
    if (layer == mCurrentLayer) {
        return;
    }
    // With three layers, -1 to 2 are accepted, while -2 and 3 are refused.
    if (layer < kAllLayers || (layer >= 0 && unsigned(layer) >= mLayers.size())) {
        WriteDbg("Window '%s' has no layer %d", mName.c_str(), layer);
        return;
    }
    mCurrentLayer = layer;
    // Everything is hidden before the layer is shown, so a child listed in several layers ends up
    // enabled.
    TWindowClearFlags hide(~unsigned(kWindowEnabled), false);
    ForEachChild(&hide, false);
    // With no layers, kAllLayers would otherwise index a missing layer 0.
    if (!mLayers.empty()) {
        for (TWindow* child : mLayers[layer == kAllLayers ? 0 : unsigned(layer)]) {
            child->SetFlags(child->GetFlags() | kWindowEnabled);
        }
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}
