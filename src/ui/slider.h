// TSlider: a value from 0 to 1 on a rail drawn from three textures (two ends and a middle
// stretched to fill the length) with a draggable handle, an image child whose texture changes
// while it is hovered or dragged. A vertical slider runs from top (0) to bottom (1), a
// horizontal one from left to right. Rail textures are authored upright for both: a
// horizontal rail draws them transposed, so that a texture's height runs along the rail.
//
// The parent hears of changes at once, by messages named after the slider: kSliderValChanged,
// kSliderMouseUp when a drag ends, kSliderPageUp and kSliderPageDown for clicks on the rail
// before and after the handle.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "graphics/draw_spec.h"
#include "ui/window.h"

class TImage;
class TTexture;

TWindow* TSliderDynamicCreate();

class TSlider : public TWindow {
public:
    typedef boost::shared_ptr<TTexture> TTextureRef;

    TSlider();
    // The handle goes with the children once adopted, else here.
    ~TSlider() override;

    static int ClassId();
    char const* GetTypeName() override { return "TSlider"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    // The window type "Slider".
    static void Register();

    // Reads the orientation, the textures, "scale" and "yoffset" once.
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void Draw() override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnMouseLeave() override;

    float GetValue() const { return mValue; }
    // Clamps to 0..1, places the handle and, unless silent, tells the parent.
    void SetValue(float value, bool silent);
    void ShowHandle(bool show);
    void SetRailTexture(TTextureRef top, TTextureRef middle, TTextureRef bottom);
    // Adopts the handle when it has no parent yet.
    void SetSliderTexture(TTextureRef normal, TTextureRef rollover);
    // The thickness across the rail: the widest rail texture or the handle with its offset.
    void SetSliderSize();
    void UpdateSliderPos();
    // Fills the vertices with one rail part starting at offset along the rail; returns its
    // length (0 without texture).
    int BuildTexture(TTextureRef texture, int offset, TTransformedLitVert* vertices,
                     bool stretch);

    bool IsHorizontal() const { return mHorizontal; }
    bool IsDragging() const { return mDragState != 0; }
    int GetThickness() const { return mThickness; }
    TImage* GetHandle() const { return mHandle; }

protected:
    // The handle's rectangle in the slider's client coordinates.
    TRect HandleRect();
    void SendToParent(int type);
    // The rollover texture while hovered or dragged; the normal one when there is none.
    void ShowRollover(bool rollover);

    int mDragState;
    bool mInitialised;
    TImage* mHandle;
    TTextureRef mHandleTexture;
    TTextureRef mHandleRollTexture;
    TTextureRef mRail[3];
    float mValue;
    float mScale;
    float mAlpha;
    int mHandleOffset;
    int mThickness;
    bool mHorizontal;
};

// Six vertices of a textured quad (two triangles) at position with size + extra; transposed,
// the quad's x and y are swapped but the texture coordinates are not, so that the texture
// turns with it.
void MakeQuad2d(TTransformedLitVert* vertices, TVec2 const& position, TVec2 const& size,
                TVec2 const& extra, TVec2 const& divisor, bool transpose, float alpha);
