// Stand-in until animated textures exist: the class and the calls the particle renderer
// makes. Get finds nothing and every frame rectangle is empty.
#pragma once

#include <boost/shared_ptr.hpp>

#include "core/asset.h"
#include "core/rect.h"
#include "core/str.h"
#include "core/texture.h"

class TAnimatedTexture : public TTexture {
public:
    static int ClassId() {
        static int const sId = qzNewClassId();
        return sId;
    }
    static boost::shared_ptr<TAnimatedTexture> Get(str, str, str) {
        return boost::shared_ptr<TAnimatedTexture>();
    }

    char const* GetTypeName() const override { return "TAnimatedTexture"; }
    bool IsKindOf(int classId) const override {
        return classId == ClassId() || TTexture::IsKindOf(classId);
    }
    TRect GetFrameRect(int) const { return TRect(); }
};
