// Sprites: the engine's drawable nodes. A sprite is a texture with its own TDrawSpec and an
// ordered list of child sprites; a tree is drawn, measured and hit-tested from its root, each
// level composing its TDrawSpec with its parent's, so moving, fading or mirroring a node carries its
// subtree along. Children with negative layers draw behind their parent's own image.
#pragma once

#include <list>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "graphics/draw_spec.h"

class TTexture;

class TSprite : public boost::enable_shared_from_this<TSprite> {
public:
    typedef std::list<boost::shared_ptr<TSprite>> TChildList;

    // A new sprite owned by a shared pointer; the texture is set through SetTexture when given.
    static boost::shared_ptr<TSprite> Create(int layer,
                                             boost::shared_ptr<TTexture> texture =
                                                 boost::shared_ptr<TTexture>());
    static int ClassId();

    explicit TSprite(int layer);
    virtual ~TSprite();
    TSprite(TSprite const&) = delete;
    TSprite& operator=(TSprite const&) = delete;

    virtual char const* GetTypeName() const { return "TSprite"; }
    // A derived class answers true for its own id and hands on to its base.
    virtual bool IsKindOf(int classId) const { return classId == ClassId(); }

    // depth limits how many levels below this sprite take part: 0 this sprite alone, n that
    // many levels of descendants, a negative depth all of them.
    virtual void Draw(TDrawSpec const& parent, int depth);
    // False when the sprite is not a child of this one.
    virtual bool RemoveChild(boost::shared_ptr<TSprite> child);
    // The bounding box in the space of the parent's TDrawSpec; without a texture an inverted box that any
    // union replaces. Visibility plays no part.
    virtual TRect GetRect(TDrawSpec const& parent, int depth);
    // A box test, and with a threshold of 0 or more a pixel-exact one: the coverage of the
    // drawn subtree under the point, 0 to 255, must reach the threshold. Outside frames only.
    virtual bool HitTest(TPoint const& point, TDrawSpec const& parent, int alphaThreshold,
                         int depth);
    virtual void SetTexture(boost::shared_ptr<TTexture> texture) { mTexture = texture; }
    // Stable sort of the children by ascending layer.
    virtual void ResortSprites();

    void SetVisible(bool visible) { mVisible = visible; }
    bool IsVisible() const { return mVisible; }
    int GetLayer() const { return mLayer; }
    // Moves the sprite among its siblings at once.
    void SetLayer(int layer);
    // Takes the child from its previous parent first; a child of this sprite stays where it is.
    void AddChild(boost::shared_ptr<TSprite> child);
    void RemoveChildren();

    TSprite* GetParent() const { return mParent; }
    boost::shared_ptr<TTexture> const& GetTexture() const { return mTexture; }
    TChildList const& GetChildren() const { return mChildren; }

    // This sprite as a T sharing ownership with its owners; empty when it is not a T. The
    // sprite must be owned by a boost::shared_ptr (boost::bad_weak_ptr otherwise).
    template <class T>
    boost::shared_ptr<T> GetCast() {
        if (!IsKindOf(T::ClassId())) {
            return boost::shared_ptr<T>();
        }
        return boost::static_pointer_cast<T>(shared_from_this());
    }

    // The living sprites.
    static int GetSpriteCount() { return sSpriteCount; }

    // Position (translation row), scale and rotation (linear part), centre, tint, alpha,
    // source rectangle, flags and blend mode of this node.
    TDrawSpec mDrawSpec;

private:
    // The sprite count as the configuration value "current_sprite_count".
    static void PublishCount();

    static int sSpriteCount;

    TSprite* mParent;
    bool mVisible;
    int mLayer;
    boost::shared_ptr<TTexture> mTexture;
    // Sorted by ascending layer; equal layers in the order they were added.
    TChildList mChildren;
};
