// The OpenGL back end behind the renderer: display size, the viewport stack and GL viewport,
// the 2-D projections, the scissor box of the clip rectangle, blending, culling, texture
// addressing and filtering, render targets drawn through the back buffer, vertex drawing from
// client arrays, fills and the software cursor. OpenGL 1.x, fixed function. This header names
// no GL type; portable code reaches it only through TDisplayHandler.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/color.h"
#include "base/rect.h"
#include "base/str.h"
#include "graphics/display_handler.h"
#include "graphics/draw_spec.h"
#include "graphics/gl/gl_texture_atlas.h"
#include "graphics/renderer.h"

class TGLTextureData;
class TTextureData;
class TTexture;

// The 0xAARRGGBB colours found every stride bytes (rounded down to a multiple of 4) from first,
// as red, green, blue, alpha bytes for glColorPointer. The caller frees it with delete[].
unsigned char* MakeColorArray(TColor32* first, unsigned int stride, unsigned int count);

// The pixels that GL's one-pixel line rule (a pixel is lit where the line leaves the diamond
// |dx| + |dy| < 1/2 about its centre) lights for a line from (x0, y) to (x1, y) in display
// pixels: columns [*left, *right) of row *row, rows counted from the top as the coordinates
// are, on the screen and in a render target alike. False where the rule leaves it to the driver
// (an end or the line on a tie, within 1/64 of a pixel), for a line drawn right to left, for
// a line that lights nothing and for coordinates beyond +-2^20.
bool HorizontalLinePixels(float x0, float x1, float y, int* left, int* right, int* row);

class TGLDisplayHandler : public TDisplayHandler {
public:
    struct TViewport {
        int x, y, width, height;
    };

    static TGLDisplayHandler* GetInstance() { return mTheHandler; }
    static TGLDisplayHandler* CreateInstance();
    ~TGLDisplayHandler() override;
    TGLDisplayHandler(TGLDisplayHandler const&) = delete;
    TGLDisplayHandler& operator=(TGLDisplayHandler const&) = delete;

    // Needs the GL context current. Adds one entry to the viewport stack per call.
    void SetDisplay(unsigned int width, unsigned int height, bool, bool, bool, bool);
    void RebuildDisplay() {}
    void GetDisplay(unsigned int* width, unsigned int* height, bool* fullscreen);
    bool IsFullscreen();
    TPoint GetMouse();

    bool BeginDraw(bool restoreFront);
    void EndDraw(bool present);
    void PostEndDraw(bool present) override;
    bool Begin2d() override;
    void End2d() override;

    void PushViewport(int left, int top, int right, int bottom) override;
    void PopViewport() override;
    void SetViewport(int left, int top, int right, int bottom);
    void GetViewport(int* left, int* top, int* right, int* bottom) override;
    void SetClipRectangle(TURect const& rect) override;

    void SetBlendMode(EBlendMode mode) override { mBlendMode = mode; }
    EBlendMode GetBlendMode() const { return mBlendMode; }
    void SetTextureMapMode(TRenderer::ETextureMapMode u, TRenderer::ETextureMapMode v) override {
        mMapModeU = u;
        mMapModeV = v;
    }
    void SetCullMode(TRenderer::ECullMode mode) override;
    void SetTexture(boost::shared_ptr<TTexture> texture) override;
    // The texture data that textured draws use; null draws untextured.
    TGLTextureData* GetTextureData() const { return mTextureData; }
    void SetTextureData(TGLTextureData* data) { mTextureData = data; }
    TTextureData* NewTextureData() override;
    bool GetTextureSquareFlag() const override { return mSquareTextures; }
    bool IsSquareOnly() const { return mSquareTextures; }
    bool RenderTargetIsScreen() const { return !mRenderTarget; }
    // The texture drawn into, or empty for the screen.
    boost::shared_ptr<TTexture> GetRenderTarget() const { return mRenderTarget; }
    str GetOption(str name) override;
    // The GL renderer's name marks an NVIDIA chip.
    bool IsNvidia() const { return mNvidia; }

    bool BeginRenderTarget(boost::shared_ptr<TTexture> texture,
                           TRenderer::ERenderTargetMode mode) override;
    void EndRenderTarget() override;

    void DrawVertices(TRenderer::EDrawType type, TVertexSet const& set) override;
    void DrawIndexedVertices(TRenderer::EDrawType type, TVertexSet const& set,
                             unsigned short* indices, int count) override;
    void FillRect(int left, int top, int right, int bottom, TColor const& color,
                  boost::shared_ptr<TTexture> texture) override;

    // Consecutive textured triangle lists and fans of one state are gathered and drawn as one
    // list of triangles (the same triangles in the same order), and consecutive lists of lines
    // in display pixels (the rasteriser's spans) as one list of lines; whatever would change
    // or read what they are drawn with sends them first. The GL texture data calls it before
    // it touches GL.
    void FlushBatch();
    // Off, every draw is sent as it comes: what comparisons of the two ways draw with.
    void SetGathering(bool on) {
        FlushBatch();
        mGathering = on;
    }
    // Gathered quads of small textures drawn in clamp mode use copies of them in a few large
    // textures (see gl_texture_atlas.h), so that quads of different images share one draw. Off,
    // the copies are dropped and every quad uses its own texture.
    void SetAtlas(bool on);
    // Null while nothing was copied in, or with the atlas off.
    TGLTextureAtlas const* GetAtlas() const { return mAtlas.get(); }
    void ForgetAtlasCopy(TGLTextureData* texture);
    // Makes the texture object of a texture whose pixels the atlas alone holds.
    bool RestoreFromAtlas(TGLTextureData* texture);
    // How gathered spans are drawn. As rectangles: spans of one colour that the line rule
    // lights exactly become rectangles of whole pixels, those of one x range on neighbouring
    // rows one rectangle. As images: such spans are written into textures, each holding spans
    // that share no pixel, drawn as one quad each in the order the spans need (only where a
    // transparent texel leaves a pixel as it was: normal and additive blending, no depth test,
    // no alpha capture). Whatever is not proven goes as lines. Line calibration measures the
    // lines themselves.
    void SetSpanDrawing(ESpanDrawing mode) override {
        FlushBatch();
        mSpanDrawing = mode;
    }
    ESpanDrawing GetSpanDrawing() const override { return mSpanDrawing; }
    // What span drawing did since the last reset: spans drawn otherwise than as lines, the
    // rectangles and images they made, and spans drawn as lines.
    struct TSpanCounts {
        size_t spans = 0, rectangles = 0, images = 0, lines = 0;
    };
    TSpanCounts GetSpanCounts() const { return mSpanCounts; }
    bool BeginSpanPiece() override;
    int EndSpanPiece() override;
    bool DrawSpanPiece(int piece, int dx, int dy) override;
    void ReleaseSpanPiece(int piece) override;
    // Kept pieces and the texels of their images.
    size_t GetSpanPieceCount() const;
    size_t GetSpanPieceTexels() const { return mPieceTexels; }
    void ResetSpanCounts() { mSpanCounts = TSpanCounts(); }
    // Vertex draws and kept-piece image draws sent to the driver since the last reset.
    size_t GetDrawCount() const { return mDrawCount; }
    void ResetDrawCount() { mDrawCount = 0; }
    static void FlushPendingDraws() {
        if (mTheHandler) {
            mTheHandler->FlushBatch();
        }
    }

    void SetCursor(boost::shared_ptr<TTexture> texture, TPoint hotSpot, bool);
    bool HasCursor() const { return static_cast<bool>(mCursor); }
    void DrawCursor() const;

private:
    TGLDisplayHandler();

    void ApplyBlendMode();
    // An untextured fill of the screen done by a clear when that writes the same pixels.
    bool ClearInstead(int left, int top, int right, int bottom, TColor const& color);
    bool IsAlphaCapture() const;
    void ApplyOrthogonalProjection();
    // glOrtho over the visible rectangle, offset where the viewport starts off the display.
    void LoadOrtho(TRect const& visible);
    // A viewport of width x height display pixels from the origin, with its projection (the
    // caller has the projection matrix current and pushed).
    void PushPixelViewport(int width, int height);
    TRect ViewportRect() const;
    TRect DisplayRect() const;
    TRect ClipRect() const;
    void Scissor(TURect const& rect);
    void Draw(TRenderer::EDrawType type, TVertexSet const& set, unsigned short* indices,
              int count);
    // Draws vertices of a vertex set's kind at once; flat when every primitive has one colour.
    void DrawNow(TRenderer::EDrawType type, unsigned int kind, TTransformedLitVert* vertices,
                 unsigned int vertexCount, unsigned short* indices, int count,
                 bool flat = false);
    // Draws gathered spans (pairs of line vertices in display pixels) as rectangles where
    // that lights the same pixels in the same order, the rest as lines.
    void DrawSpans(std::vector<TTransformedLitVert>& lines, bool flat);
    // Where the current texture's copy lies, for a gathered quad of these vertices.
    bool AtlasPlace(TTransformedLitVert const* v, unsigned int count,
                    TGLTextureAtlas::TPlace* place);
    // The same as images; false, having drawn nothing, where that is not proven.
    bool DrawSpanImages(std::vector<TTransformedLitVert> const& lines);
    struct TSpanPixels {
        int left, right, row;
        uint32_t rgba;  // red, green, blue, alpha bytes in memory order
    };
    // Pixels [left, right) x [top, bottom) that span images may touch.
    struct TCutBox {
        int left, top, right, bottom;
    };
    // Span images are drawn in this state onto a surface of width x height.
    bool SpanImagesAllowed(int* width, int* height);
    TCutBox SpanCutBox(int width, int height) const;
    // Appends the pixels each line lights, cut to the box (*cutAny set where any is); false
    // where a line is not settled by the rule.
    bool CollectSpans(TTransformedLitVert const* lines, size_t count, TCutBox const& cut,
                      std::vector<TSpanPixels>& spans, bool* cutAny);
    // Hands emit each image (left, top, right, bottom, its pixels) in the order to draw them.
    template <typename TEmit>
    void LayeredImages(std::vector<TSpanPixels> const& spans, TEmit emit);
    void BeginSpanImageDraw(int width, int height, TCutBox const& cut);
    void EndSpanImageDraw();
    // Untextured draws sample one white texel: every draw then has the same inputs, and the
    // driver builds one set of code for them instead of one per kind.
    void BindWhiteTexel();

    // What a gathered draw is drawn with.
    struct TBatchState {
        TGLTextureData* texture;
        TRenderer::ETextureMapMode mapU, mapV;
        EBlendMode blend;
        bool lines;
        // Lines only: both ends of every line have one colour.
        bool flat;
        bool operator==(TBatchState const& o) const {
            return texture == o.texture && mapU == o.mapU && mapV == o.mapV &&
                   blend == o.blend && lines == o.lines && flat == o.flat;
        }
    };

    static TGLDisplayHandler* mTheHandler;

    std::vector<TViewport> mViewportStack;
    TViewport mViewport = {0, 0, 320, 240};
    TViewport mDisplay = {0, 0, 320, 240};
    TGLTextureData* mTextureData = nullptr;
    boost::shared_ptr<TTexture> mCursor;
    TPoint mCursorHotSpot;
    float mFar = -1.0f;
    float mNear = 1.0f;
    TRenderer::ECullMode mCullMode = TRenderer::kCullNone;
    bool mSquareTextures = true;
    EBlendMode mBlendMode = kBlendNormal;
    TRenderer::ETextureMapMode mMapModeU = TRenderer::kMapClamp;
    TRenderer::ETextureMapMode mMapModeV = TRenderer::kMapClamp;
    TURect mClip;
    boost::shared_ptr<TTexture> mRenderTarget;
    TRenderer::ERenderTargetMode mRenderTargetMode = TRenderer::kTargetOpaque;
    bool mProjectionDirty = true;
    bool mDepthWrite = false;
    bool mDepthTest = false;
    bool mNvidia = false;
    bool mGathering = true;
    bool mAtlasOn = true;
    std::unique_ptr<TGLTextureAtlas> mAtlas;
    ESpanDrawing mSpanDrawing = kSpansAsImages;
    // Textures span images are drawn from, used in turn so that none is rewritten while a
    // draw of the frame may still read it; and the room their pixels are made in.
    std::vector<unsigned int> mSpanTextures;
    unsigned int mWhiteTexel = 0;
    // The largest image side the driver takes (0: sides of powers of two only), or -1 before
    // it is asked.
    int mSpanImageSize = -1;
    size_t mNextSpanTexture = 0;
    std::vector<TSpanPixels> mSpanList;
    std::vector<size_t> mSpanClusters;
    std::vector<unsigned char> mSpanLayers;
    std::vector<uint32_t> mSpanPixels;
    TSpanCounts mSpanCounts;
    size_t mDrawCount = 0;
    // A kept piece: its draws in order, each either span images or lines drawn as they came,
    // and the pixels all of them may touch.
    // An image of a step: where it is drawn and the part of the step's texture it shows.
    struct TPieceImage {
        int left, top, right, bottom;
        float u, v0, v1;  // texel columns [0, u), rows [v0, v1)
    };
    struct TPieceStep {
        // The step's images one above the other in one texture, drawn in one go.
        unsigned int name = 0;
        std::vector<TPieceImage> images;         // empty for lines
        std::vector<TTransformedLitVert> lines;  // empty for images
        size_t spans = 0;
    };
    struct TSpanPiece {
        int id = -1;
        std::vector<TPieceStep> steps;
        TCutBox bounds = {0, 0, 0, 0};
        float z = 0;
        size_t texels = 0;
    };
    // A kept piece asked for and not drawn yet: what its draw needs of the state of the
    // moment, and the pixels it may touch.
    struct TPendingPiece {
        int id, dx, dy, width, height;
        EBlendMode blend;
        TCutBox cut, box;
    };
    void DrawPieceNow(TSpanPiece const& piece, TPendingPiece const& at);
    void DrawPendingPieces();
    // Whether a draw of these vertices may touch a pixel of a pending piece.
    bool TouchesPendingPiece(TTransformedLitVert const* v, unsigned int count) const;
    std::vector<TPendingPiece> mPendingPieces;
    TSpanPiece* FindPiece(int id);
    void DeletePiece(TSpanPiece& piece);
    bool BuildPiece(TSpanPiece& piece);
    std::vector<TSpanPiece> mPieces;
    std::vector<uint32_t> mPieceTexture;
    std::vector<TTransformedLitVert> mPieceLines;
    size_t mPieceTexels = 0;
    bool mCapturing = false;
    bool mCaptureKept = false;
    // The line draws seen while capturing: where each starts in mCaptured.
    std::vector<size_t> mCapturedDraws;
    std::vector<TTransformedLitVert> mCaptured;
    // Room that span drawing reuses from frame to frame.
    std::vector<TTransformedLitVert> mSpanTriangles;
    std::vector<TTransformedLitVert> mSpanLines;
    std::vector<TTransformedLitVert> mBatch;
    TBatchState mBatchState = {nullptr, TRenderer::kMapClamp, TRenderer::kMapClamp, kBlendNormal,
                               false, false};
};
