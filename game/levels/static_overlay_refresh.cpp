/*
 * Restores the saved blend mode and command in the node first, then has the overlay load its asset
 * again from it.
 */
#include "levels/static_overlay_refresh.h"

#include "files/xml_node.h"
#include "levels/static_overlay.h"

bool TStaticOverlayHelperRefresh::DoTask() {
    if (mNode) {
        mNode->SetAttribute("blendmode", mBlendMode.c_str() ? mBlendMode.c_str() : "");
        mNode->SetAttribute("command", mCommand.c_str() ? mCommand.c_str() : "");
    }
    mOverlay->SwapOutAsset(mName, mPath, mNode, mMask);
    return true;
}
