/*
 * Finds the offset of an upgrade picture by subtracting the named frame's registration point from
 * that of the sequence's "img"; an element that is missing counts as (0, 0).
 */
#include "levels/restaurant_overlay.h"

#include "files/xml_node.h"

namespace {

TVec2 Registration(TXmlNode* element) {
    return element ? TVec2(element->GetAttribute("regx").to_float(),
                           element->GetAttribute("regy").to_float())
                   : TVec2(0, 0);
}

}  // namespace

TVec2 sGetUpgradeLocation(TXmlNode* node, str frameName) {
    if (!node) {
        return TVec2(0, 0);
    }
    TXmlNode* sequence = node->GetChild("sequence");
    TVec2 image = Registration(sequence ? sequence->GetChild("img") : nullptr);
    TXmlNode* match = nullptr;
    TXmlNode* frames = sequence ? sequence->GetChild("framelist") : nullptr;
    if (frames) {
        frames->ResetChildren();
        str childName;
        TXmlNode* child = nullptr;
        // The first frame of that name ends the search. An image at (50, 40) and a frame at (20,
        // 10) give (30, 30).
        while (!match && frames->GetNextChild(&childName, &child)) {
            if (child->GetAttribute("name") == frameName) {
                match = child;
            }
        }
    }
    TVec2 frame = Registration(match);
    return TVec2(image.x - frame.x, image.y - frame.y);
}
