/*
 * Keeps trees of sprites and draws, measures and hit-tests them by recursion. A parent owns its
 * children through shared pointers, while a child points back with a plain pointer that is cleared
 * on removal. Child lists are kept sorted by layer, and Draw relies on that to split them around
 * the sprite's own image. HitTest checks the box from GetRect first, then has Draw render the
 * tested point into a small shared texture and reads its alpha. The count of living sprites
 * decides when that texture is released.
 */
#include "graphics/sprite.h"

#include <algorithm>
#include <cstdint>

#include "base/debug.h"
#include "files/asset.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "platform/platform.h"

namespace {

// Each side of the inverted box of a sprite without a texture.
constexpr int32_t kNoTextureExtent = 10000000;

// The pixel-exact hit test draws into this square and reads back pixel (1, 1).
constexpr unsigned int kPickSide = 4;

// Made by the first pixel-exact hit test, released with the last sprite.
boost::shared_ptr<TTexture>& PickTarget() {
    static boost::shared_ptr<TTexture> sPickTarget;
    return sPickTarget;
}

}  // namespace

int TSprite::sSpriteCount = 0;

int TSprite::ClassId() {
    // The id is drawn at the first call and stays the same afterwards.
    static int const sId = qzNewClassId();
    return sId;
}

boost::shared_ptr<TSprite> TSprite::Create(int layer, boost::shared_ptr<TTexture> texture) {
    boost::shared_ptr<TSprite> sprite(new TSprite(layer));
    if (texture) {
        sprite->SetTexture(texture);
    }
    return sprite;
}

TSprite::TSprite(int layer) : mParent(nullptr), mVisible(true), mLayer(layer) {
    ++sSpriteCount;
    PublishCount();
}

TSprite::~TSprite() {
    // Children that someone else still owns outlive this sprite, so their back pointers must be
    // cleared now.
    RemoveChildren();
    --sSpriteCount;
    // No sprite is left to run a hit test; a later one makes the texture afresh.
    if (sSpriteCount == 0) {
        PickTarget().reset();
    }
    PublishCount();
}

void TSprite::PublishCount() {
    TPlatform::SetConfig("current_sprite_count", str::getFormatted("%d", sSpriteCount));
}

void TSprite::SetLayer(int layer) {
    if (layer == mLayer) {
        return;
    }
    mLayer = layer;
    // Without a parent only the number is stored; AddChild sorts it into place later.
    if (mParent) {
        mParent->ResortSprites();
    }
}

void TSprite::AddChild(boost::shared_ptr<TSprite> child) {
    if (!child || child->mParent == this) {
        return;
    }
    // A sprite inside its own subtree would own itself and draw itself without end.
    for (TSprite* ancestor = this; ancestor; ancestor = ancestor->mParent) {
        // The walk starts at this sprite itself, so adding a sprite to itself is refused too.
        if (ancestor == child.get()) {
            WriteDbg("TSprite::AddChild: a sprite cannot become a child of its own subtree");
            return;
        }
    }
    // A sprite has one parent at a time. The child argument holds its own reference, so the sprite
    // survives leaving the old list.
    if (child->mParent) {
        child->mParent->RemoveChild(child);
    }
    // Appended before the stable sort, so it ends up after siblings of its own layer: a new 0
    // joining -1, 0, 3 gives -1, 0, new 0, 3.
    mChildren.push_back(child);
    ResortSprites();
    child->mParent = this;
}

bool TSprite::RemoveChild(boost::shared_ptr<TSprite> child) {
    for (TChildList::iterator it = mChildren.begin(); it != mChildren.end(); ++it) {
        if (it->get() == child.get()) {
            (*it)->mParent = nullptr;
            mChildren.erase(it);
            return true;
        }
    }
    return false;
}

void TSprite::RemoveChildren() {
    // Done before the list is cleared, since clearing may destroy children or leave them beyond
    // reach.
    for (boost::shared_ptr<TSprite> const& child : mChildren) {
        child->mParent = nullptr;
    }
    mChildren.clear();
}

void TSprite::ResortSprites() {
    // std::list::sort is stable: equal layers keep their relative order.
    mChildren.sort([](boost::shared_ptr<TSprite> const& a, boost::shared_ptr<TSprite> const& b) {
        return a->mLayer < b->mLayer;
    });
}

void TSprite::Draw(TDrawSpec const& parent, int depth) {
    // Hides the whole subtree, because the children are drawn only from here.
    if (!mVisible) {
        return;
    }
    TDrawSpec spec = mDrawSpec.GetRelative(parent);
    // One iterator serves both loops: with layers -2, -1, 0, 3 the first loop stops at 0, the own
    // image follows, and the second loop takes 0 and 3. An unsorted list would break this split.
    TChildList::iterator it = mChildren.begin();
    if (depth != 0) {
        for (; it != mChildren.end() && (*it)->mLayer < 0; ++it) {
            (*it)->Draw(spec, depth - 1);
        }
    }
    if (mTexture) {
        mTexture->DrawSprite(spec);
    }
    if (depth != 0) {
        for (; it != mChildren.end(); ++it) {
            (*it)->Draw(spec, depth - 1);
        }
    }
}

TRect TSprite::GetRect(TDrawSpec const& parent, int depth) {
    TDrawSpec spec = mDrawSpec.GetRelative(parent);
    TRect rect(kNoTextureExtent, kNoTextureExtent, -kNoTextureExtent, -kNoTextureExtent);
    if (mTexture) {
        float w, h;
        if (spec.mFlags & TDrawSpec::kUseSourceRect) {
            // Right and bottom are the size: left and top are not taken off.
            w = float(spec.mSourceRect[2]);
            h = float(spec.mSourceRect[3]);
        } else {
            w = float(mTexture->GetWidth());
            h = float(mTexture->GetHeight());
        }
        // Without kUseCenter the image is centred on the sprite's position: 64 by 32 gives corners
        // from (-32, -16) to (32, 16). With it, mCenter is the image point placed there.
        TVec2 origin = (spec.mFlags & TDrawSpec::kUseCenter) ? -spec.mCenter
                                                             : TVec2(-w * 0.5f, -h * 0.5f);
        TVec2 const corners[4] = {origin, origin + TVec2(w, 0), origin + TVec2(0, h),
                                  origin + TVec2(w, h)};
        // All four corners are transformed, since rotation or mirroring can make any of them the
        // outermost.
        TVec2 low = corners[0] * spec.mMatrix;
        TVec2 high = low;
        for (int i = 1; i < 4; ++i) {
            TVec2 p = corners[i] * spec.mMatrix;
            low.x = std::min(low.x, p.x);
            low.y = std::min(low.y, p.y);
            high.x = std::max(high.x, p.x);
            high.y = std::max(high.y, p.y);
        }
        rect = TRect(int32_t(low.x), int32_t(low.y), int32_t(high.x), int32_t(high.y));
    }
    if (depth != 0) {
        for (boost::shared_ptr<TSprite> const& child : mChildren) {
            // Passing spec puts the child's box in the same space as rect, so the two can be
            // joined directly.
            rect.Union(rect, child->GetRect(spec, depth - 1));
        }
    }
    return rect;
}

bool TSprite::HitTest(TPoint const& point, TDrawSpec const& parent, int alphaThreshold,
                      int depth) {
    // A sprite without its own texture is never hit, even where its children have one.
    if (!mTexture || !mVisible) {
        return false;
    }
    TRect box = GetRect(parent, depth);
    // The right and bottom edges lie outside the box.
    if (point.x < box.left || point.x >= box.right || point.y < box.top ||
        point.y >= box.bottom) {
        return false;
    }
    if (alphaThreshold < 0) {
        return true;
    }

    boost::shared_ptr<TTexture>& pick = PickTarget();
    if (!pick) {
        pick = TTexture::Create(kPickSide, kPickSide, true);
        if (!pick) {
            return false;
        }
    }
    TRenderer* renderer = TRenderer::GetInstance();
    // Refused during a frame or inside another render target; the test then reports a miss.
    if (!renderer->BeginRenderTarget(pick, TRenderer::kTargetAlphaCapture)) {
        return false;
    }
    // The texture is reused, so the pixel left by the previous test is cleared. Only (1, 1) is
    // read, so the others may keep old contents.
    renderer->FillRect(TURect(1, 1, 2, 2), TColor(0, 0, 0, 0), boost::shared_ptr<TTexture>());
    bool twoD = renderer->Begin2d();
    // The tested point lands on pixel (1, 1) of the target.
    TDrawSpec moved = parent;
    // For the point (120, 80) the tree moves by -119 and -79, which brings that point to (1, 1).
    moved.mMatrix(2, 0) -= float(point.x - 1);
    moved.mMatrix(2, 1) -= float(point.y - 1);
    Draw(moved, depth);
    if (twoD) {
        renderer->End2d();
    }
    renderer->EndRenderTarget();

    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!pick->Lock(&pixels, &pitch)) {
        return false;
    }
    // The pitch counts pixels here, so this is row 1, column 1: index 5 when the pitch is 4.
    int alpha = pixels[pitch + 1].Alpha();
    pick->Unlock();
    return alpha >= alphaThreshold;
}
