// What the renderer asks of the drawing back-end behind it: frames and render targets, vertex
// drawing, fills, the viewport stack and clip box, blending, culling, texture addressing and
// new texture data. The back-end (graphics/gl) implements it and defines
// CreateDisplayHandler; portable code names only this interface.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/color.h"
#include "base/rect.h"
#include "base/str.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"

class TTexture;
class TTextureData;

class TDisplayHandler {
public:
    TDisplayHandler() { mInstance = this; }
    virtual ~TDisplayHandler() {
        if (mInstance == this) {
            mInstance = nullptr;
        }
    }
    TDisplayHandler(TDisplayHandler const&) = delete;
    TDisplayHandler& operator=(TDisplayHandler const&) = delete;

    // The handler the renderer made, or null before it.
    static TDisplayHandler* GetInstance() { return mInstance; }

    virtual void PostEndDraw(bool present) = 0;
    virtual bool Begin2d() = 0;
    virtual void End2d() = 0;
    virtual bool BeginRenderTarget(boost::shared_ptr<TTexture> texture,
                                   TRenderer::ERenderTargetMode mode) = 0;
    virtual void EndRenderTarget() = 0;

    virtual void DrawVertices(TRenderer::EDrawType type, TVertexSet const& set) = 0;
    virtual void DrawIndexedVertices(TRenderer::EDrawType type, TVertexSet const& set,
                                     unsigned short* indices, int count) = 0;
    virtual void FillRect(int left, int top, int right, int bottom, TColor const& color,
                          boost::shared_ptr<TTexture> texture) = 0;

    virtual void PushViewport(int left, int top, int right, int bottom) = 0;
    virtual void PopViewport() = 0;
    virtual void GetViewport(int* left, int* top, int* right, int* bottom) = 0;
    virtual void SetClipRectangle(TURect const& rect) = 0;

    virtual void SetBlendMode(EBlendMode mode) = 0;
    virtual void SetCullMode(TRenderer::ECullMode mode) = 0;
    virtual void SetTextureMapMode(TRenderer::ETextureMapMode u,
                                   TRenderer::ETextureMapMode v) = 0;
    virtual void SetTexture(boost::shared_ptr<TTexture> texture) = 0;
    virtual TTextureData* NewTextureData() = 0;
    virtual bool GetTextureSquareFlag() const = 0;
    virtual str GetOption(str name) = 0;
    // How lines in display pixels (the glyph rasteriser's spans) reach the device: as lines,
    // or as other primitives that light the same pixels where that is proven. A back-end
    // without such paths ignores it.
    enum ESpanDrawing { kSpansAsLines, kSpansAsRectangles, kSpansAsImages };
    virtual void SetSpanDrawing(ESpanDrawing) {}
    virtual ESpanDrawing GetSpanDrawing() const { return kSpansAsLines; }
    // A piece of text kept to be drawn again at whole-pixel offsets. Between BeginSpanPiece
    // (false where pieces cannot be kept now) and EndSpanPiece the line draws in display pixels
    // are drawn as ever and also kept; EndSpanPiece gives the piece's number, or -1. Numbers are
    // never given twice.
    virtual bool BeginSpanPiece() { return false; }
    virtual int EndSpanPiece() { return -1; }
    // Draws a piece's draws moved by (dx, dy) pixels, the very pixels those draws would light
    // there now; false, having drawn nothing, where that is not proven.
    virtual bool DrawSpanPiece(int, int, int) { return false; }
    virtual void ReleaseSpanPiece(int) {}

private:
    static inline TDisplayHandler* mInstance = nullptr;
};

// The platform's drawing back-end; the renderer owns what it returns.
TDisplayHandler* CreateDisplayHandler();
