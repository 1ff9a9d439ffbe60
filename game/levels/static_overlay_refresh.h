// Loads a static overlay's asset again after textures were lost, with the node's texts as
// they were when the overlay was built (the node is shared and changes as ambients are read).
#pragma once

#include "base/str.h"
#include "base/task.h"

class TStaticOverlay;
class TXmlNode;

class TStaticOverlayHelperRefresh : public TTask {
public:
    TStaticOverlayHelperRefresh(TStaticOverlay* overlay, str name, str path, TXmlNode* node,
                                str mask, str blendMode, str command)
        : mOverlay(overlay), mName(name), mPath(path), mNode(node), mMask(mask),
          mBlendMode(blendMode), mCommand(command) {}

    bool DoTask() override;

private:
    TStaticOverlay* mOverlay;
    str mName;
    str mPath;
    TXmlNode* mNode;
    str mMask;
    str mBlendMode;
    str mCommand;
};
