// The engine's one drawing facade. Frames, render targets and 2-D mode, vertex drawing, fills,
// state and the clipping stack; every graphics call is forwarded to the OpenGL display handler,
// which the renderer creates and owns. 2-D coordinates are display pixels measured from the
// top-left corner of the current viewport, y downwards.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/color.h"
#include "base/rect.h"
#include "base/str.h"
#include "graphics/draw_spec.h"

class TDisplayHandler;
class TFadeLayer;
class TRendererData;
class TTexture;

// Called first by every EndDraw when set; nothing installs one by default.
extern void (*gPostDrawFunc)();

class TRenderer {
public:
    enum EDrawType {
        kDrawPointList = 0,
        kDrawPoints = 1,
        kDrawLines = 2,
        kDrawLineStrip = 3,
        kDrawTriangles = 4,
        kDrawTriangleStrip = 5,
        kDrawTriangleFan = 6,
    };

    enum ECullMode {
        kCullNone = 1,
        kCullClockwise = 2,         // faces clockwise on the screen are dropped
        kCullCounterClockwise = 3,  // faces counter-clockwise on the screen are dropped
    };

    enum ETextureMapMode {
        kMapClamp = 0,
        kMapRepeat = 1,
        kMapMirror = 2,
    };

    // How a render target starts and what it keeps. Modes 0 and 1 start from the back buffer,
    // 2 and 3 from the texture's own pixels; 0 and 2 end opaque, 1 and 3 keep the drawn alpha;
    // 4 replaces only the texture's alpha by the coverage of what is drawn.
    enum ERenderTargetMode {
        kTargetOpaque = 0,
        kTargetKeepAlpha = 1,
        kTargetOverTextureOpaque = 2,
        kTargetOverTextureKeepAlpha = 3,
        kTargetAlphaCapture = 4,
    };

    // The singleton, created on first use together with its display handler.
    static TRenderer* GetInstance();
    // Deletes the singleton (handler first); the next GetInstance makes a fresh one.
    static void ShutDown();

    // A frame on the screen: true once the platform's context is current and the handler
    // has begun the frame.
    bool BeginDraw(bool restoreFront);
    void EndDraw(bool present);
    // Drawing into a texture, outside frames only; refused for a simple or empty texture.
    bool BeginRenderTarget(boost::shared_ptr<TTexture> target, ERenderTargetMode mode);
    void EndRenderTarget();
    bool Begin2d();
    void End2d();
    bool In2d() const;
    bool In3d() const;
    bool InDraw() const;

    void DrawVertices(EDrawType type, TVertexSet const& set);
    void DrawIndexedVertices(EDrawType type, TVertexSet const& set, unsigned short* indices,
                             unsigned int count);
    // Without a texture the rectangle is relative to the current viewport and cut to it; with
    // one it is a rectangle of the texture's own pixels.
    void FillRect(TURect const& rect, TColor const& color, boost::shared_ptr<TTexture> texture);
    // A simple texture is taken as none (untextured drawing).
    void SetTexture(boost::shared_ptr<TTexture> texture);

    void SetBlendMode(EBlendMode mode);
    void SetCullMode(ECullMode mode);
    void SetTextureMapMode(ETextureMapMode u, ETextureMapMode v);
    bool GetTextureSquareFlag();
    str GetOption(str name);
    void PushViewport(TRect const& rect);
    void PopViewport();
    // The current viewport as left, top, right, bottom.
    void GetViewport(TRect* rect);

    // The clip stack, in display pixels; its bottom entry is the whole display.
    void PushClippingRectangle(TURect const& rect);
    void PopClippingRectangle();
    void SetClippingRectangle(TURect const& rect);
    TURect GetClippingRectangle();

    // Accepted when empty or of the current screen window's size; otherwise ignored.
    void SetCaptureTexture(boost::shared_ptr<TTexture> texture);
    boost::shared_ptr<TTexture> GetCaptureTexture();
    // Turns the statistics display on or off; returns the previous state.
    bool ToggleHUD();
    // The frame rate of the last 15 frames; 0 until 15 frames have ended.
    float GetFramesPerSecond() const;
    // The black layer drawn over every frame while it shows (the full-screen switch's fades).
    TFadeLayer* GetFadeLayer();

private:
    struct THandlerHolder {
        TDisplayHandler* mHandler;
    };

    TRenderer();
    ~TRenderer();
    TRenderer(TRenderer const&) = delete;
    TRenderer& operator=(TRenderer const&) = delete;

    TDisplayHandler* Handler() const { return mHandlerHolder->mHandler; }
    void LeaveTwoD();
    void DrawHUD();
    void ApplyClip();

    static TRenderer* mInstance;

    TRendererData* mData;
    THandlerHolder* mHandlerHolder;
};
