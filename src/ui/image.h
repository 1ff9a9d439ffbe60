// TImage: a window that shows one texture at its top-left corner, scaled, faded, mirrored or
// turned a quarter turn. Its size follows the texture: the texture's size times the scale,
// with width and height swapped while the image is turned. Window scripts know it as
// "Bitmap".
#pragma once

#include <boost/shared_ptr.hpp>

#include "ui/window.h"

class TTexture;

TWindow* TImageDynamicCreate();

class TImage : public TWindow {
public:
    // Opaque from the start; capture sets window flag 0x4.
    explicit TImage(bool capture);
    ~TImage() override;

    static int ClassId();
    char const* GetTypeName() override { return "TImage"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Reads "image", "mask", "scale", "alpha", "mipmap", "hflip", "vflip" and "rotate", sets
    // the texture, then places the window from the style.
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void Draw() override;

    // Sizes the window to the texture (an empty texture keeps the size); always redraws.
    void SetTexture(boost::shared_ptr<TTexture> texture, float scale);
    boost::shared_ptr<TTexture> GetTexture() const { return mTexture; }
    bool HasTexture() const { return mTexture.get() != nullptr; }
    void SetRotate(bool rotate);
    bool GetRotate() const { return mRotated; }
    // Sprite flags of the TDrawSpec: 1 mirrors in x, 2 in y.
    void SetDrawFlags(unsigned int flags);
    unsigned int GetDrawFlags() const { return mDrawFlags; }
    // Opaque again only at exactly 1.0 over a texture without alpha.
    void SetAlpha(float alpha);
    float GetAlpha() const { return mAlpha; }
    float GetScale() const { return mScale; }

protected:
    boost::shared_ptr<TTexture> mTexture;
    float mScale;
    float mAlpha;
    unsigned int mDrawFlags;
    bool mRotated;

private:
    void SizeToTexture();
};
