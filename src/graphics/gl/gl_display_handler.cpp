#include "graphics/gl/gl_display_handler.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/display_host.h"
#include "graphics/gl/gl_texture_atlas.h"
#include "graphics/gl/gl_texture_data.h"
#include "graphics/texture.h"

TGLDisplayHandler* TGLDisplayHandler::mTheHandler = nullptr;

unsigned char* MakeColorArray(TColor32* first, unsigned int stride, unsigned int count) {
    stride &= ~3u;
    unsigned char* out = new unsigned char[size_t(count) * 4];
    unsigned char const* at = reinterpret_cast<unsigned char const*>(first);
    for (unsigned int i = 0; i < count; ++i) {
        TColor32 color = *reinterpret_cast<TColor32 const*>(at + size_t(i) * stride);
        out[i * 4 + 0] = color.Red();
        out[i * 4 + 1] = color.Green();
        out[i * 4 + 2] = color.Blue();
        out[i * 4 + 3] = color.Alpha();
    }
    return out;
}

bool HorizontalLinePixels(float x0, float x1, float y, int* left, int* right, int* row) {
    double const reach = double(1 << 20);
    // Ties within this much are left to the driver: far above float and sub-pixel error at
    // these sizes, and far below the quarter pixels the rasteriser's offsets step in.
    double const tie = 1.0 / 64;
    if (!(std::fabs(x0) < reach && std::fabs(x1) < reach && std::fabs(y) < reach) || x0 == x1) {
        return false;
    }
    auto onTie = [tie](double v) { return std::fabs(v - std::floor(v + 0.5)) < tie; };
    double floorY = std::floor(double(y));
    double fraction = double(y) - floorY;
    // On a row boundary the diamonds of both rows only touch the line.
    if (onTie(fraction)) {
        return false;
    }
    // The line crosses the diamond of a pixel centre c of its row where |x - c| < 1/2 - d.
    double d = std::fabs(fraction - 0.5);
    // Going right it leaves the diamond of column i at i + 1 - d: lit for i + 1 - d in
    // (x0, x1], the start's pixel only if the line starts before that point. Lines going left
    // are not settled: the software driver's do not follow the rule at every end.
    if (!(x0 < x1)) {
        return false;
    }
    double from = double(x0) - (1 - d);
    double to = double(x1) - (1 - d);
    if (onTie(from) || onTie(to)) {
        return false;
    }
    *left = int(std::floor(from)) + 1;
    *right = int(std::floor(to)) + 1;
    *row = int(floorY);
    return *right > *left;
}

namespace {

// A gathered draw is sent once it holds this many vertices (4,096 quads), so that one draw
// of a huge frame does not hold all of it at once.
constexpr size_t kBatchVertices = 6 * 4096;
// The atlas's pages: 16 MB each, room for about 900 textures of 64 x 64.
constexpr unsigned int kAtlasPageSide = 2048;
constexpr size_t kAtlasPages = 4;
// Gathered lines are sent in draws of at most this many vertices (1,024 spans): the software
// driver costs more per line beyond about that, and fewer draws gain little more.
constexpr size_t kLineBatchVertices = 2048;
// Drawn as images, spans cost by the image rather than by the span: more of them go at once.
constexpr size_t kImageLineBatchVertices = 32768;
// Lists of this many line vertices or fewer are drawn as they come: the glyph rasteriser sends
// its spans in draws this small where its calibration found lines lost in larger ones.
constexpr unsigned int kSmallLineDrawVertices = 64;

GLenum Primitive(TRenderer::EDrawType type) {
    switch (type) {
    case TRenderer::kDrawLines:
        return GL_LINES;
    case TRenderer::kDrawLineStrip:
        return GL_LINE_STRIP;
    case TRenderer::kDrawTriangles:
        return GL_TRIANGLES;
    case TRenderer::kDrawTriangleStrip:
        return GL_TRIANGLE_STRIP;
    case TRenderer::kDrawTriangleFan:
        return GL_TRIANGLE_FAN;
    default:
        return GL_POINTS;
    }
}

bool IsUntexturedType(TRenderer::EDrawType type) {
    return type == TRenderer::kDrawPoints || type == TRenderer::kDrawLines ||
           type == TRenderer::kDrawLineStrip;
}

void SetWrap(GLenum coordinate, TRenderer::ETextureMapMode mode) {
    switch (mode) {
    case TRenderer::kMapClamp:
        glTexParameteri(GL_TEXTURE_2D, coordinate, GL_CLAMP_TO_EDGE);
        break;
    case TRenderer::kMapRepeat:
        glTexParameteri(GL_TEXTURE_2D, coordinate, GL_REPEAT);
        break;
    case TRenderer::kMapMirror:
        glTexParameteri(GL_TEXTURE_2D, coordinate, GL_MIRRORED_REPEAT);
        break;
    default:
        break;
    }
}

}  // namespace

TGLDisplayHandler* TGLDisplayHandler::CreateInstance() { return new TGLDisplayHandler(); }

TDisplayHandler* CreateDisplayHandler() { return TGLDisplayHandler::CreateInstance(); }

TGLDisplayHandler::TGLDisplayHandler() { mTheHandler = this; }

TGLDisplayHandler::~TGLDisplayHandler() {
    // Without a frame to end there is nothing to draw the gathered triangles into.
    mBatch.clear();
    mPendingPieces.clear();
    mAtlas.reset();
    for (TSpanPiece& piece : mPieces) {
        DeletePiece(piece);
    }
    if (!mSpanTextures.empty()) {
        glDeleteTextures(GLsizei(mSpanTextures.size()),
                         reinterpret_cast<GLuint*>(mSpanTextures.data()));
    }
    if (mWhiteTexel) {
        glDeleteTextures(1, &mWhiteTexel);
    }
    if (mTheHandler == this) {
        mTheHandler = nullptr;
    }
}

void TGLDisplayHandler::SetDisplay(unsigned int width, unsigned int height, bool, bool, bool,
                                   bool) {
    FlushBatch();
    char const* name = reinterpret_cast<char const*>(glGetString(GL_RENDERER));
    mNvidia = name && (name[0] == 'N' || name[0] == 'n') && (name[1] == 'V' || name[1] == 'v');
    mFar = -1.0f;
    mNear = 1.0f;
    mDisplay = {0, 0, int(width), int(height)};
    PushViewport(0, 0, int(width), int(height));
    glEnable(GL_SCISSOR_TEST);
    glDepthFunc(GL_LEQUAL);
    glPolygonMode(GL_FRONT, GL_FILL);
}

void TGLDisplayHandler::GetDisplay(unsigned int* width, unsigned int* height, bool* fullscreen) {
    *width = unsigned(mDisplay.width);
    *height = unsigned(mDisplay.height);
    *fullscreen = IsFullscreen();
}

bool TGLDisplayHandler::IsFullscreen() {
    TDisplayHost* host = TDisplayHost::GetInstance();
    return host && host->IsFullscreen();
}

TPoint TGLDisplayHandler::GetMouse() {
    TDisplayHost* host = TDisplayHost::GetInstance();
    return host ? host->GetMouse() : TPoint();
}

bool TGLDisplayHandler::BeginDraw(bool restoreFront) {
    FlushBatch();
    // Copies come in where nothing of the last frame waits to be drawn with the old pages.
    if (mAtlas) {
        mAtlas->Admit();
    }
    GLint offscreen = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &offscreen);
    // An off-screen frame is never swapped away: it still holds the last frame.
    if (restoreFront && offscreen == 0) {
        glReadBuffer(GL_FRONT);
        glDrawBuffer(GL_BACK);
        glWindowPos2i(mDisplay.x, mDisplay.y);
        glCopyPixels(mDisplay.x, mDisplay.y, mDisplay.width, mDisplay.height, GL_COLOR);
        glReadBuffer(GL_BACK);
        glDrawBuffer(GL_BACK);
    }
    // A frame that does not start from the last one starts black: a screen that draws no
    // background (a damaged image) would otherwise show every earlier frame under it.
    GLbitfield clear = GL_DEPTH_BUFFER_BIT;
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (!restoreFront) {
        clear |= GL_COLOR_BUFFER_BIT;
        glClearColor(0, 0, 0, 1);
        glDisable(GL_SCISSOR_TEST);
    }
    bool depthWrite = mDepthWrite;
    glDepthMask(GL_TRUE);
    glClear(clear);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
    glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    mDepthWrite = depthWrite;
    return true;
}

void TGLDisplayHandler::EndDraw(bool present) {
    FlushBatch();
    if (present) {
        DrawCursor();
    } else {
        glFlush();
    }
}

void TGLDisplayHandler::PostEndDraw(bool present) {
    TDisplayHost* host = TDisplayHost::GetInstance();
    if (present && host) {
        host->SwapBuffers();
    }
}

bool TGLDisplayHandler::Begin2d() {
    FlushBatch();
    glDisable(GL_DEPTH_TEST);
    mDepthTest = false;
    glDepthMask(GL_FALSE);
    mDepthWrite = false;
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    mBlendMode = kBlendNormal;
    mMapModeU = TRenderer::kMapClamp;
    mMapModeV = TRenderer::kMapClamp;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    mProjectionDirty = true;
    return true;
}

void TGLDisplayHandler::End2d() {
    FlushBatch();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void TGLDisplayHandler::PushViewport(int left, int top, int right, int bottom) {
    mViewportStack.push_back({left, top, right - left, bottom - top});
    SetViewport(left, top, right, bottom);
}

void TGLDisplayHandler::PopViewport() {
    if (mViewportStack.size() < 2) {
        return;
    }
    mViewportStack.pop_back();
    TViewport top = mViewportStack.back();
    SetViewport(top.x, top.y, top.x + top.width, top.y + top.height);
}

void TGLDisplayHandler::SetViewport(int left, int top, int right, int bottom) {
    FlushBatch();
    mProjectionDirty = true;
    mViewport = {left, top, right - left, bottom - top};
    if (mViewportStack.empty()) {
        mViewportStack.push_back(mViewport);
    } else {
        mViewportStack.back() = mViewport;
    }

    int r = std::min(right, mDisplay.width);
    int b = std::min(bottom, mDisplay.height);
    int l = std::max(left, 0);
    int t = std::max(top, 0);
    int w = r - l;
    int h = b - t;
    if (w < 1 || h < 1) {
        return;
    }
    // GL counts rows from the bottom; a render target lies at the top of the frame.
    int y = mRenderTarget ? mDisplay.height - int(mRenderTarget->GetHeight()) + t
                          : mDisplay.height - t - h;
    glViewport(l, y, w, h);
}

void TGLDisplayHandler::GetViewport(int* left, int* top, int* right, int* bottom) {
    *left = mViewport.x;
    *top = mViewport.y;
    *right = mViewport.x + mViewport.width;
    *bottom = mViewport.y + mViewport.height;
}

void TGLDisplayHandler::Scissor(TURect const& rect) {
    int left = int(rect.left);
    int top = int(rect.top);
    int width = int(rect.right - rect.left);
    int height = int(rect.bottom - rect.top);
    if (mRenderTarget) {
        glScissor(left, mDisplay.height - int(mRenderTarget->GetHeight()) + top, width, height);
    } else {
        glScissor(left, mDisplay.height - int(rect.bottom), width, height);
    }
}

void TGLDisplayHandler::SetClipRectangle(TURect const& rect) {
    FlushBatch();
    mClip = rect;
    mProjectionDirty = true;
    Scissor(rect);
}

void TGLDisplayHandler::SetCullMode(TRenderer::ECullMode mode) {
    FlushBatch();
    mCullMode = mode;
    bool screen = !mRenderTarget;
    switch (mode) {
    case TRenderer::kCullNone:
        glDisable(GL_CULL_FACE);
        break;
    case TRenderer::kCullClockwise:
        glEnable(GL_CULL_FACE);
        glFrontFace(screen ? GL_CCW : GL_CW);
        break;
    case TRenderer::kCullCounterClockwise:
        glEnable(GL_CULL_FACE);
        glFrontFace(screen ? GL_CW : GL_CCW);
        break;
    default:
        break;
    }
}

void TGLDisplayHandler::SetTexture(boost::shared_ptr<TTexture> texture) {
    mTextureData =
        texture ? static_cast<TGLTextureData*>(texture->GetTextureData()) : nullptr;
}

TTextureData* TGLDisplayHandler::NewTextureData() { return new TGLTextureData(); }

str TGLDisplayHandler::GetOption(str name) {
    if (name == "texture_rectangle") {
        return mSquareTextures ? "0" : "1";
    }
    return str("");
}

bool TGLDisplayHandler::IsAlphaCapture() const {
    return mRenderTarget && mRenderTargetMode == TRenderer::kTargetAlphaCapture;
}

void TGLDisplayHandler::ApplyBlendMode() {
    bool capture = IsAlphaCapture();
    switch (mBlendMode) {
    case kBlendNormal:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, capture ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        break;
    case kBlendOpaque:
        glDisable(GL_BLEND);
        break;
    case kBlendAdditiveAlpha:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case kBlendSubtractive:
        glEnable(GL_BLEND);
        if (capture) {
            glBlendFunc(GL_ONE, GL_ONE);
        } else {
            glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
        }
        break;
    case kBlendMultiplicative:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        break;
    default:
        break;
    }
}

TRect TGLDisplayHandler::ViewportRect() const {
    return TRect(mViewport.x, mViewport.y, mViewport.x + mViewport.width,
                 mViewport.y + mViewport.height);
}

TRect TGLDisplayHandler::DisplayRect() const {
    return TRect(mDisplay.x, mDisplay.y, mDisplay.x + mDisplay.width,
                 mDisplay.y + mDisplay.height);
}

TRect TGLDisplayHandler::ClipRect() const {
    return TRect(int32_t(mClip.left), int32_t(mClip.top), int32_t(mClip.right),
                 int32_t(mClip.bottom));
}

void TGLDisplayHandler::LoadOrtho(TRect const& visible) {
    int w = visible.right - visible.left;
    int h = visible.bottom - visible.top;
    if (w == 0 || h == 0) {
        return;
    }
    double ox = mViewport.x < 0 ? -mViewport.x : 0;
    double oy = mViewport.y < 0 ? -mViewport.y : 0;
    if (mRenderTarget) {
        glOrtho(ox, ox + w, oy, oy + h, mNear, mFar);
    } else {
        glOrtho(ox, ox + w, oy + h, oy, mNear, mFar);
    }
}

void TGLDisplayHandler::PushPixelViewport(int width, int height) {
    PushViewport(0, 0, width, height);
    // A render target's rows run upwards.
    if (mRenderTarget) {
        glOrtho(0, width, 0, height, mNear, mFar);
    } else {
        glOrtho(0, width, height, 0, mNear, mFar);
    }
}

void TGLDisplayHandler::ApplyOrthogonalProjection() {
    TRect inDisplay, visible;
    inDisplay.Intersect(ViewportRect(), DisplayRect());
    visible.Intersect(inDisplay, ClipRect());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    LoadOrtho(visible);
    glMatrixMode(GL_MODELVIEW);
    mProjectionDirty = false;
}

bool TGLDisplayHandler::BeginRenderTarget(boost::shared_ptr<TTexture> texture,
                                          TRenderer::ERenderTargetMode mode) {
    FlushBatch();
    mRenderTarget = texture;
    mRenderTargetMode = mode;
    PushViewport(0, 0, int(texture->GetWidth()), int(texture->GetHeight()));

    GLboolean depthMask = mDepthWrite ? GL_TRUE : GL_FALSE;
    glDepthMask(GL_TRUE);
    if (mode == TRenderer::kTargetAlphaCapture) {
        // Every fragment carries its coverage (vertex alpha x texture alpha) in all three colour
        // channels, and alpha 1.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_ALPHA);
        GLfloat const white[4] = {1, 1, 1, 1};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(depthMask);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
        glDepthMask(depthMask);
        if (mode >= TRenderer::kTargetOverTextureOpaque) {
            texture->GetTextureData()->CopyPixels(0, 0, nullptr, boost::shared_ptr<TTexture>());
        }
    }
    SetClipRectangle(mClip);
    return true;
}

void TGLDisplayHandler::EndRenderTarget() {
    FlushBatch();
    if (!mRenderTarget) {
        return;
    }
    boost::shared_ptr<TTexture> texture = mRenderTarget;
    TRenderer::ERenderTargetMode mode = mRenderTargetMode;
    int width = int(texture->GetWidth());
    int height = int(texture->GetHeight());
    TGLTextureData* data = static_cast<TGLTextureData*>(texture->GetTextureData());
    data->ContentChanged();

    if (int(mode) >= TRenderer::kTargetOpaque && mode <= TRenderer::kTargetOverTextureKeepAlpha) {
        glBindTexture(GL_TEXTURE_2D, data->GetTextureName());
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, mDisplay.height - height, width, height);
        bool opaque = mode == TRenderer::kTargetOpaque ||
                      mode == TRenderer::kTargetOverTextureOpaque;
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        if (opaque && texture->HasAlpha() && texture->Lock(&pixels, &pitch)) {
            for (int row = 0; row < height; ++row) {
                for (int column = 0; column < width; ++column) {
                    pixels[size_t(row) * pitch + size_t(column)].SetAlpha(255);
                }
            }
            texture->Unlock();
        }
    } else if (mode == TRenderer::kTargetAlphaCapture && texture->HasAlpha()) {
        glFinish();
        std::vector<unsigned char> coverage(size_t(width) * size_t(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, mDisplay.height - height, width, height, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, coverage.data());
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        if (texture->Lock(&pixels, &pitch)) {
            for (int row = 0; row < height; ++row) {
                for (int column = 0; column < width; ++column) {
                    // The blue byte holds the coverage.
                    unsigned char a = coverage[(size_t(row) * size_t(width) + size_t(column)) * 4];
                    pixels[size_t(row) * pitch + size_t(column)].SetAlpha(a);
                }
            }
            texture->Unlock();
        }
    }

    mRenderTarget.reset();
    if (mode == TRenderer::kTargetAlphaCapture) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    SetClipRectangle(mClip);
    PopViewport();
}

void TGLDisplayHandler::DrawVertices(TRenderer::EDrawType type, TVertexSet const& set) {
    Draw(type, set, nullptr, 0);
}

void TGLDisplayHandler::DrawIndexedVertices(TRenderer::EDrawType type, TVertexSet const& set,
                                            unsigned short* indices, int count) {
    Draw(type, set, indices, count);
}

void TGLDisplayHandler::Draw(TRenderer::EDrawType type, TVertexSet const& set,
                             unsigned short* indices, int count) {
    unsigned int vertices = set.GetCount();
    unsigned int kind = set.GetKind();
    if (mCapturing) {
        // Only the rasteriser's spans make a piece; anything else drawn meanwhile spoils it.
        if (kind == TVertexSet::kPreScaledTransformedLit && type == TRenderer::kDrawLines &&
            !indices && vertices > 0 && vertices % 2 == 0) {
            mCapturedDraws.push_back(mCaptured.size());
            mCaptured.insert(mCaptured.end(), set.GetVertices(), set.GetVertices() + vertices);
        } else {
            mCaptureKept = false;
        }
    }
    // Sprites and particles: textured triangles in pixels, the draw of nearly every quad.
    bool quads = kind == TVertexSet::kTransformedLit && mTextureData && vertices >= 3 &&
                 (type == TRenderer::kDrawTriangleFan ||
                  (type == TRenderer::kDrawTriangles && vertices % 3 == 0));
    // Text: the rasteriser's spans, untextured lines in display pixels.
    bool lines = kind == TVertexSet::kPreScaledTransformedLit && type == TRenderer::kDrawLines &&
                 vertices > kSmallLineDrawVertices && vertices % 2 == 0;
    if (!mGathering || indices || (!quads && !lines)) {
        FlushBatch();
        DrawNow(type, kind, set.GetVertices(), vertices, indices, count);
        return;
    }
    // The 2-D projection is brought up to date where the draw would have done it; display
    // pixels do not use it.
    if (quads && mProjectionDirty && TRenderer::GetInstance()->In2d()) {
        ApplyOrthogonalProjection();
    }
    TTransformedLitVert const* v = set.GetVertices();
    // Lines are never textured, so the texture and its wrap do not part them.
    TBatchState state = {mTextureData, mMapModeU, mMapModeV, mBlendMode, false, false};
    TGLTextureAtlas::TPlace place;
    bool atlased = quads && AtlasPlace(v, vertices, &place);
    if (atlased) {
        state.texture = place.page;
    }
    if (lines) {
        state = {nullptr, TRenderer::kMapClamp, TRenderer::kMapClamp, mBlendMode, true, true};
        for (unsigned int i = 0; i < vertices && state.flat; i += 2) {
            state.flat = v[i].mDiffuse.value == v[i + 1].mDiffuse.value;
        }
    }
    size_t limit = !lines ? kBatchVertices
                   : mSpanDrawing == kSpansAsImages ? kImageLineBatchVertices
                                                    : kLineBatchVertices;
    if (!mBatch.empty() && (!(state == mBatchState) || mBatch.size() >= limit)) {
        FlushBatch();
    }
    if (TouchesPendingPiece(v, vertices)) {
        FlushBatch();
    }
    mBatchState = state;
    if (type == TRenderer::kDrawTriangleFan) {
        // GL's own split of a fan: (0, i, i + 1).
        for (unsigned int i = 1; i + 1 < vertices; ++i) {
            mBatch.push_back(v[0]);
            mBatch.push_back(v[i]);
            mBatch.push_back(v[i + 1]);
        }
    } else {
        mBatch.insert(mBatch.end(), v, v + vertices);
    }
    if (atlased) {
        for (size_t i = mBatch.size() - (type == TRenderer::kDrawTriangleFan ? (vertices - 2) * 3
                                                                               : vertices);
             i < mBatch.size(); ++i) {
            TVec2& uv = mBatch[i].mUV;
            uv.x = (place.x + uv.x * place.width) * place.scale;
            uv.y = (place.y + uv.y * place.height) * place.scale;
        }
    }
}

bool TGLDisplayHandler::AtlasPlace(TTransformedLitVert const* v, unsigned int count,
                                   TGLTextureAtlas::TPlace* place) {
    // Wrapping and coordinates past the edge would read the neighbours in the page.
    if (!mAtlasOn || mCapturing || mMapModeU != TRenderer::kMapClamp ||
        mMapModeV != TRenderer::kMapClamp) {
        return false;
    }
    for (unsigned int i = 0; i < count; ++i) {
        if (!(v[i].mUV.x >= 0 && v[i].mUV.x <= 1 && v[i].mUV.y >= 0 && v[i].mUV.y <= 1)) {
            return false;
        }
    }
    if (!mAtlas) {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        unsigned int side = kAtlasPageSide;
        while (side > unsigned(std::max(largest, 0))) {
            side >>= 1;
        }
        if (side < 2 * TGLTextureAtlas::kLargestSide) {
            mAtlasOn = false;
            return false;
        }
        mAtlas.reset(new TGLTextureAtlas(side, kAtlasPages));
    }
    if (!mAtlas->Find(mTextureData, place)) {
        return false;
    }
    // The copy holds the image and one texel past it, not the padding beyond.
    for (unsigned int i = 0; i < count; ++i) {
        if (v[i].mUV.x * place->width > place->imageWidth ||
            v[i].mUV.y * place->height > place->imageHeight) {
            return false;
        }
    }
    return true;
}

void TGLDisplayHandler::SetAtlas(bool on) {
    FlushBatch();
    mAtlasOn = on;
    if (!on) {
        mAtlas.reset();
    }
}

bool TGLDisplayHandler::RestoreFromAtlas(TGLTextureData* texture) {
    return mAtlas && mAtlas->Restore(texture);
}

void TGLDisplayHandler::ForgetAtlasCopy(TGLTextureData* texture) {
    if (mAtlas) {
        mAtlas->Forget(texture);
    }
}

void TGLDisplayHandler::FlushBatch() {
    if (mBatch.empty()) {
        DrawPendingPieces();
        return;
    }
    TBatchState now = {mTextureData, mMapModeU, mMapModeV, mBlendMode, false, false};
    mTextureData = mBatchState.texture;
    mMapModeU = mBatchState.mapU;
    mMapModeV = mBatchState.mapV;
    mBlendMode = mBatchState.blend;
    // Taken out first, so that nothing the draw calls can send it twice.
    std::vector<TTransformedLitVert> batch;
    batch.swap(mBatch);
    if (mBatchState.lines && mSpanDrawing == kSpansAsImages && mBatchState.flat &&
        DrawSpanImages(batch)) {
        // drawn
    } else if (mBatchState.lines && mSpanDrawing == kSpansAsRectangles) {
        DrawSpans(batch, mBatchState.flat);
    } else if (mBatchState.lines) {
        mSpanCounts.lines += batch.size() / 2;
        for (size_t first = 0; first < batch.size(); first += kLineBatchVertices) {
            size_t count = std::min(kLineBatchVertices, batch.size() - first);
            DrawNow(TRenderer::kDrawLines, TVertexSet::kPreScaledTransformedLit,
                    batch.data() + first, unsigned(count), nullptr, 0, mBatchState.flat);
        }
    } else {
        DrawNow(TRenderer::kDrawTriangles, TVertexSet::kTransformedLit, batch.data(),
                unsigned(batch.size()), nullptr, 0);
    }
    batch.clear();
    if (mBatch.empty()) {
        // Keeps the room for the next frame's.
        mBatch.swap(batch);
    }
    mTextureData = now.texture;
    mMapModeU = now.mapU;
    mMapModeV = now.mapV;
    mBlendMode = now.blend;
    // Kept pieces asked for among the batch's draws: nothing gathered after them touches them.
    DrawPendingPieces();
}

namespace {

// A rectangle of spans that may still grow by one row downwards.
struct TOpenRect {
    int left, right, top, bottom;  // pixels [left, right) x [top, bottom)
    TColor32 colour;
    size_t first;  // its first vertex in the triangles
};

// Two triangles covering [left, right) x [top, bottom) exactly once: edges on pixel
// boundaries never pass through a pixel centre, and the fill rule gives the centres on the
// shared diagonal to one of the two.
void SetRectangle(TTransformedLitVert* six, TOpenRect const& r) {
    float const l = float(r.left), t = float(r.top), rr = float(r.right), b = float(r.bottom);
    float const xs[6] = {l, rr, rr, l, rr, l};
    float const ys[6] = {t, t, b, t, b, b};
    for (int i = 0; i < 6; ++i) {
        six[i].mPos.x = xs[i];
        six[i].mPos.y = ys[i];
    }
}

}  // namespace

void TGLDisplayHandler::DrawSpans(std::vector<TTransformedLitVert>& lines, bool flat) {
    // Spans come glyph by glyph, row by row. A rectangle is drawn where its first span was, so
    // a later span joining it is drawn earlier than it came: it may join only while no span
    // in between touched its pixels. A span closes every rectangle above it whose columns it
    // shares; only rectangles that end on the span's row or the one above stay open (closing
    // is always safe: it only merges less). A span the rule does not settle is drawn as a
    // line in its place and closes them all.
    std::vector<TTransformedLitVert>& triangles = mSpanTriangles;
    std::vector<TTransformedLitVert>& kept = mSpanLines;
    triangles.clear();
    kept.clear();
    std::vector<TOpenRect> open;
    open.reserve(64);
    auto sendTriangles = [&]() {
        if (!triangles.empty()) {
            DrawNow(TRenderer::kDrawTriangles, TVertexSet::kPreScaledTransformedLit,
                    triangles.data(), unsigned(triangles.size()), nullptr, 0, true);
            triangles.clear();
        }
    };
    auto sendLines = [&]() {
        if (!kept.empty()) {
            DrawNow(TRenderer::kDrawLines, TVertexSet::kPreScaledTransformedLit, kept.data(),
                    unsigned(kept.size()), nullptr, 0, flat);
            kept.clear();
        }
    };
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        TTransformedLitVert const& a = lines[i];
        TTransformedLitVert const& b = lines[i + 1];
        int left = 0, right = 0, row = 0;
        // The line's every fragment has one colour, texture coordinate and depth only when
        // both ends agree.
        bool exact = a.mPos.y == b.mPos.y && a.mPos.z == b.mPos.z &&
                     a.mDiffuse.value == b.mDiffuse.value && a.mUV.x == b.mUV.x &&
                     a.mUV.y == b.mUV.y &&
                     HorizontalLinePixels(a.mPos.x, b.mPos.x, a.mPos.y, &left, &right, &row);
        if (!exact) {
            open.clear();
            sendTriangles();
            ++mSpanCounts.lines;
            kept.push_back(a);
            kept.push_back(b);
            continue;
        }
        sendLines();
        ++mSpanCounts.spans;
        TOpenRect* joined = nullptr;
        size_t keep = 0;
        for (TOpenRect& r : open) {
            if (r.bottom != row && r.bottom != row + 1) {
                continue;  // not next to this row: closed
            }
            if (r.bottom == row) {
                if (!joined && r.left == left && r.right == right &&
                    r.colour.value == a.mDiffuse.value) {
                    joined = &open[keep];
                } else if (r.left < right && left < r.right) {
                    continue;  // this span lies between its rows and any it could join
                }
            }
            open[keep++] = r;
        }
        open.resize(keep);
        if (joined) {
            joined->bottom = row + 1;
            SetRectangle(&triangles[joined->first], *joined);
            continue;
        }
        ++mSpanCounts.rectangles;
        TOpenRect r = {left, right, row, row + 1, a.mDiffuse, triangles.size()};
        TTransformedLitVert corner = a;
        triangles.insert(triangles.end(), 6, corner);
        SetRectangle(&triangles[r.first], r);
        open.push_back(r);
    }
    sendTriangles();
    sendLines();
}

namespace {

// Span images in use at once; a texture comes round again only after this many others, by
// when the frame that read it has long been sent.
constexpr size_t kSpanTextures = 256;
// Layers of one image set; a span above them starts another set (text rarely needs more than
// four: two outlines, the fill and neighbouring glyphs).
constexpr int kMostSpanLayers = 8;

}  // namespace

bool TGLDisplayHandler::SpanImagesAllowed(int* width, int* height) {
    // A transparent texel must leave its pixel exactly as it was.
    if ((mBlendMode != kBlendNormal && mBlendMode != kBlendAdditiveAlpha) || IsAlphaCapture() ||
        glIsEnabled(GL_DEPTH_TEST)) {
        return false;
    }
    *width = mRenderTarget ? int(mRenderTarget->GetWidth()) : mDisplay.width;
    *height = mRenderTarget ? int(mRenderTarget->GetHeight()) : mDisplay.height;
    // Images of any size up to the surface's.
    if (mSpanImageSize < 0) {
        char const* version = reinterpret_cast<char const*>(glGetString(GL_VERSION));
        char const* extensions = reinterpret_cast<char const*>(glGetString(GL_EXTENSIONS));
        bool anySize = (version && version[0] >= '2' && version[0] <= '9') ||
                       (extensions && std::strstr(extensions, "GL_ARB_texture_non_power_of_two"));
        GLint most = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
        mSpanImageSize = anySize ? int(most) : 0;
    }
    return *width <= mSpanImageSize && *height <= mSpanImageSize;
}

TGLDisplayHandler::TCutBox TGLDisplayHandler::SpanCutBox(int width, int height) const {
    // Pixels outside the scissor box the lines would be cut to are never drawn.
    TRect box;
    box.Intersect(ViewportRect(), ClipRect());
    return {std::max(0, int(box.left)), std::max(0, int(box.top)), std::min(width, int(box.right)),
            std::min(height, int(box.bottom))};
}

bool TGLDisplayHandler::CollectSpans(TTransformedLitVert const* lines, size_t count,
                                     TCutBox const& cut, std::vector<TSpanPixels>& spans,
                                     bool* cutAny) {
    size_t kept = spans.size();
    spans.resize(kept + count / 2);
    // The rasteriser's spans share their ends' fractions: the rule is worked out once for each.
    float lastX0 = NAN, lastX1 = NAN, lastY = NAN;
    int dLeft = 0, dRight = 0;
    for (size_t i = 0; i + 1 < count; i += 2) {
        TTransformedLitVert const& a = lines[i];
        TTransformedLitVert const& b = lines[i + 1];
        float const x0 = a.mPos.x, x1 = b.mPos.x, y = a.mPos.y;
        // Within this reach a fraction is exact to 1/256 of a pixel.
        float const reach = 32768;
        if (y != b.mPos.y || a.mDiffuse.value != b.mDiffuse.value || !(x0 < x1) ||
            !(std::fabs(x0) < reach && std::fabs(x1) < reach && std::fabs(y) < reach)) {
            return false;
        }
        // Floors by conversion, much cheaper than std::floor without SSE4.1, and exact here.
        auto floorOf = [](float v) {
            int i = int(v);
            return float(float(i) > v ? i - 1 : i);
        };
        float const ix0 = floorOf(x0), ix1 = floorOf(x1), iy = floorOf(y);
        if (x0 - ix0 != lastX0 || x1 - ix1 != lastX1 || y - iy != lastY) {
            // The fractions alone, at a place where every value is exact.
            int l = 0, r = 0, row = 0;
            if (!HorizontalLinePixels(x0 - ix0 + 64, x1 - ix1 + 64 + (ix1 - ix0), y - iy + 64, &l,
                                      &r, &row)) {
                return false;
            }
            lastX0 = x0 - ix0;
            lastX1 = x1 - ix1;
            lastY = y - iy;
            dLeft = l - 64;
            dRight = r - 64 - int(ix1 - ix0);
        }
        int left = int(ix0) + dLeft, right = int(ix1) + dRight, row = int(iy);
        if (right <= left) {
            return false;  // lights nothing: not settled
        }
        if (left < cut.left || right > cut.right || row < cut.top || row >= cut.bottom) {
            *cutAny = true;
            left = std::max(left, cut.left);
            right = std::min(right, cut.right);
            if (row < cut.top || row >= cut.bottom || right <= left) {
                continue;
            }
        }
        // 0xAARRGGBB as red, green, blue, alpha bytes.
        uint32_t const v = a.mDiffuse.value;
        uint32_t rgba = 0;
        unsigned char* bytes = reinterpret_cast<unsigned char*>(&rgba);
        bytes[0] = static_cast<unsigned char>(v >> 16);
        bytes[1] = static_cast<unsigned char>(v >> 8);
        bytes[2] = static_cast<unsigned char>(v);
        bytes[3] = static_cast<unsigned char>(v >> 24);
        TSpanPixels& p = spans[kept++];
        p.left = left;
        p.right = right;
        p.row = row;
        p.rgba = rgba;
    }
    spans.resize(kept);
    return true;
}

template <typename TEmit>
void TGLDisplayHandler::LayeredImages(std::vector<TSpanPixels> const& spans, TEmit emit) {
    // Spans far apart go in separate images (a batch may hold texts from all over the
    // surface); images are drawn in the order of their spans, so order across them holds.
    std::vector<size_t>& starts = mSpanClusters;
    starts.assign(1, 0);
    {
        int left = spans[0].left, right = spans[0].right, top = spans[0].row;
        int bottom = top + 1;
        long pixels = right - left;
        for (size_t i = 1; i < spans.size(); ++i) {
            TSpanPixels const& p = spans[i];
            int l = std::min(left, p.left), r = std::max(right, p.right);
            int t = std::min(top, p.row), b = std::max(bottom, p.row + 1);
            long area = long(r - l) * long(b - t);
            if (area > 4 * (pixels + (p.right - p.left)) + 4096) {
                starts.push_back(i);
                l = p.left;
                r = p.right;
                t = p.row;
                b = t + 1;
                pixels = 0;
            }
            left = l;
            right = r;
            top = t;
            bottom = b;
            pixels += p.right - p.left;
        }
    }
    starts.push_back(spans.size());
    for (size_t c = 0; c + 1 < starts.size(); ++c) {
        mSpanPixels.clear();
        TSpanPixels const* first = spans.data() + starts[c];
        TSpanPixels const* last = spans.data() + starts[c + 1];
        int left = first->left, right = first->right, top = first->row, bottom = top + 1;
        for (TSpanPixels const* p = first; p != last; ++p) {
            left = std::min(left, p->left);
            right = std::max(right, p->right);
            top = std::min(top, p->row);
            bottom = std::max(bottom, p->row + 1);
        }
        // Each span goes one layer above the last that touched any of its pixels, so that
        // every pixel's spans are drawn in the order they came and the spans of one layer
        // share no pixel. Where the layers run out, the rest of the spans start another image.
        int const w = right - left, h = bottom - top;
        size_t const area = size_t(w) * size_t(h);
        mSpanLayers.assign(area, 0);
        int layers = 0;
        for (TSpanPixels const* p = first; p != last; ++p) {
            unsigned char* at =
                &mSpanLayers[size_t(p->row - top) * size_t(w) + size_t(p->left - left)];
            int const n = p->right - p->left;
            int layer = 0;
            for (int x = 0; x < n; ++x) {
                layer = std::max(layer, int(at[x]));
            }
            if (layer == kMostSpanLayers) {
                starts.insert(starts.begin() + long(c) + 1, size_t(p - spans.data()));
                last = p;
                break;
            }
            // Most spans are a pixel or two: loops, not calls.
            for (int x = 0; x < n; ++x) {
                at[x] = static_cast<unsigned char>(layer + 1);
            }
            if (layer == layers) {
                // Each layer's pixels follow the last's, transparent until a span lands.
                ++layers;
                mSpanPixels.resize(area * size_t(layers));
            }
            uint32_t* pixel = &mSpanPixels[area * size_t(layer) + size_t(at - &mSpanLayers[0])];
            for (int x = 0; x < n; ++x) {
                pixel[x] = p->rgba;
            }
        }
        for (int layer = 0; layer < layers; ++layer) {
            emit(left, top, right, bottom, mSpanPixels.data() + area * size_t(layer));
        }
    }
}

namespace {

void UploadSpanImage(unsigned int name, int w, int h, uint32_t const* pixels) {
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

// Every vertex of a quad drawn here carries its colour, as the vertex arrays' do: a colour set
// only before the quad would reach the driver as a constant, and a draw whose inputs differ from
// the others' makes the driver build code of its own for it (at the first frame, where it shows).
void WhiteVertices() { glColor4f(1, 1, 1, 1); }

void FilledRect(int x0, int y0, int x1, int y1, TColor const& color) {
    glBegin(GL_QUADS);
    glColor4f(color.r, color.g, color.b, color.a);
    glVertex2i(x0, y0);
    glVertex2i(x1, y0);
    glVertex2i(x1, y1);
    glVertex2i(x0, y1);
    glEnd();
}

// Texel rows run down as the spans' rows do; edges on pixel boundaries put every pixel centre
// on a texel centre.
void SpanImageQuad(int left, int top, int right, int bottom, float z) {
    float const l = float(left), r = float(right), t = float(top), b = float(bottom);
    glBegin(GL_QUADS);
    WhiteVertices();
    glTexCoord2f(0, 0);
    glVertex3f(l, t, z);
    glTexCoord2f(1, 0);
    glVertex3f(r, t, z);
    glTexCoord2f(1, 1);
    glVertex3f(r, b, z);
    glTexCoord2f(0, 1);
    glVertex3f(l, b, z);
    glEnd();
}

}  // namespace

void TGLDisplayHandler::BeginSpanImageDraw(int width, int height, TCutBox const& cut) {
    ApplyBlendMode();
    glEnable(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    Scissor(TURect(unsigned(cut.left), unsigned(cut.top), unsigned(cut.right),
                   unsigned(cut.bottom)));
    PushPixelViewport(width, height);
    glMatrixMode(GL_MODELVIEW);
}

void TGLDisplayHandler::BindWhiteTexel() {
    glEnable(GL_TEXTURE_2D);
    if (!mWhiteTexel) {
        // Sampled as sprites are, so that their code serves it.
        uint32_t const white = 0xFFFFFFFFu;
        glGenTextures(1, &mWhiteTexel);
        glBindTexture(GL_TEXTURE_2D, mWhiteTexel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     &white);
    }
    glBindTexture(GL_TEXTURE_2D, mWhiteTexel);
}

void TGLDisplayHandler::EndSpanImageDraw() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    PopViewport();
    SetClipRectangle(mClip);
}

bool TGLDisplayHandler::DrawSpanImages(std::vector<TTransformedLitVert> const& lines) {
    int width = 0, height = 0;
    if (!SpanImagesAllowed(&width, &height)) {
        return false;
    }
    TCutBox const cut = SpanCutBox(width, height);
    if (cut.right <= cut.left || cut.bottom <= cut.top) {
        return true;  // the lines would light nothing
    }
    std::vector<TSpanPixels>& spans = mSpanList;
    spans.clear();
    bool cutAny = false;
    if (!CollectSpans(lines.data(), lines.size(), cut, spans, &cutAny)) {
        return false;
    }
    if (spans.empty()) {
        return true;
    }
    if (mSpanTextures.empty()) {
        mSpanTextures.resize(kSpanTextures);
        glGenTextures(GLsizei(kSpanTextures), reinterpret_cast<GLuint*>(mSpanTextures.data()));
    }
    BeginSpanImageDraw(width, height, cut);
    float const z = lines[0].mPos.z;
    LayeredImages(spans, [&](int left, int top, int right, int bottom, uint32_t const* pixels) {
        unsigned int name = mSpanTextures[mNextSpanTexture];
        mNextSpanTexture = (mNextSpanTexture + 1) % kSpanTextures;
        UploadSpanImage(name, right - left, bottom - top, pixels);
        SpanImageQuad(left, top, right, bottom, z);
        ++mSpanCounts.images;
    });
    mSpanCounts.spans += spans.size();
    EndSpanImageDraw();
    return true;
}

namespace {

// Piece numbers, never given twice by any handler.
int sNextSpanPiece = 0;
// A piece of more texels than this is not kept: pieces are for labels and short texts.
constexpr size_t kMostPieceTexels = size_t(256) << 10;
// Kept pieces hold at most this many texels together (16 MB); beyond it no more are kept.
constexpr size_t kAllPieceTexels = size_t(4) << 20;
// Pieces are only kept and drawn within this many pixels of the origin, where every moved
// coordinate stays exact.
constexpr int kPieceReach = 16384;

}  // namespace

bool TGLDisplayHandler::BeginSpanPiece() {
    int width = 0, height = 0;
    mCapturing = false;
    if (mRenderTarget || !mGathering || mSpanDrawing != kSpansAsImages ||
        !TRenderer::GetInstance()->In2d() || !SpanImagesAllowed(&width, &height)) {
        return false;
    }
    mCapturing = true;
    mCaptureKept = true;
    mCaptured.clear();
    mCapturedDraws.clear();
    return true;
}

TGLDisplayHandler::TSpanPiece* TGLDisplayHandler::FindPiece(int id) {
    for (TSpanPiece& piece : mPieces) {
        if (piece.id == id) {
            return &piece;
        }
    }
    return nullptr;
}

size_t TGLDisplayHandler::GetSpanPieceCount() const { return mPieces.size(); }

void TGLDisplayHandler::DeletePiece(TSpanPiece& piece) {
    for (TPieceStep& step : piece.steps) {
        if (step.name != 0) {
            GLuint name = GLuint(step.name);
            glDeleteTextures(1, &name);
        }
    }
    piece.steps.clear();
    mPieceTexels -= piece.texels;
    piece.texels = 0;
}

void TGLDisplayHandler::ReleaseSpanPiece(int id) {
    for (TPendingPiece const& at : mPendingPieces) {
        if (at.id == id) {
            FlushBatch();
            break;
        }
    }
    for (size_t i = 0; i < mPieces.size(); ++i) {
        if (mPieces[i].id == id) {
            DeletePiece(mPieces[i]);
            mPieces.erase(mPieces.begin() + long(i));
            return;
        }
    }
}

bool TGLDisplayHandler::BuildPiece(TSpanPiece& piece) {
    int width = 0, height = 0;
    if (!SpanImagesAllowed(&width, &height)) {
        return false;
    }
    // Images are kept whole: drawn in the scissor box of the moment, they light there the
    // pixels the spans cut to that box would, in the same order.
    TCutBox const cut = {-kPieceReach, -kPieceReach, kPieceReach, kPieceReach};
    bool any = false;
    auto grow = [&](int left, int top, int right, int bottom) {
        if (!any) {
            piece.bounds = {left, top, right, bottom};
            any = true;
        }
        piece.bounds.left = std::min(piece.bounds.left, left);
        piece.bounds.top = std::min(piece.bounds.top, top);
        piece.bounds.right = std::max(piece.bounds.right, right);
        piece.bounds.bottom = std::max(piece.bounds.bottom, bottom);
    };
    piece.z = mCaptured.empty() ? 0 : mCaptured[0].mPos.z;
    std::vector<TSpanPixels>& spans = mSpanList;
    size_t const draws = mCapturedDraws.size();
    for (size_t d = 0; d < draws;) {
        size_t const from = mCapturedDraws[d];
        size_t to = d + 1 < draws ? mCapturedDraws[d + 1] : mCaptured.size();
        TTransformedLitVert const* v = mCaptured.data() + from;
        for (size_t i = from; i < to; ++i) {
            // One depth for all, and the same projection-free pixels as where they came.
            if (!(mCaptured[i].mPos.z == piece.z) ||
                !(std::fabs(mCaptured[i].mPos.x) < float(kPieceReach)) ||
                !(std::fabs(mCaptured[i].mPos.y) < float(kPieceReach))) {
                return false;
            }
        }
        if (to - from <= kSmallLineDrawVertices) {
            // Drawn as it came; its pixels lie within a pixel of its ends.
            TPieceStep step;
            step.lines.assign(v, v + (to - from));
            for (TTransformedLitVert const& p : step.lines) {
                grow(int(std::floor(p.mPos.x)) - 1, int(std::floor(p.mPos.y)) - 1,
                     int(std::floor(p.mPos.x)) + 2, int(std::floor(p.mPos.y)) + 2);
            }
            piece.steps.push_back(std::move(step));
            ++d;
            continue;
        }
        // Consecutive larger draws are gathered into one, as the frame's draws are.
        size_t e = d;
        while (e < draws) {
            size_t f = mCapturedDraws[e];
            size_t g = e + 1 < draws ? mCapturedDraws[e + 1] : mCaptured.size();
            if (g - f <= kSmallLineDrawVertices) {
                break;
            }
            ++e;
        }
        to = e < draws ? mCapturedDraws[e] : mCaptured.size();
        for (size_t i = from; i < to; i += 2) {
            if (mCaptured[i].mDiffuse.value != mCaptured[i + 1].mDiffuse.value) {
                return false;  // not drawn as images where it came
            }
        }
        spans.clear();
        bool cutAny = false;
        if (!CollectSpans(v, to - from, cut, spans, &cutAny) || cutAny) {
            return false;
        }
        TPieceStep step;
        step.spans = spans.size();
        if (!spans.empty()) {
            // The images, one under the other, left-aligned in one texture.
            std::vector<uint32_t>& texture = mPieceTexture;
            texture.clear();
            int textureWidth = 0, textureHeight = 0;
            bool room = true;
            LayeredImages(spans, [&](int left, int top, int right, int bottom,
                                     uint32_t const* pixels) {
                int const w = right - left, h = bottom - top;
                size_t const texels = size_t(std::max(textureWidth, w)) * size_t(textureHeight + h);
                if (!room || w > mSpanImageSize || textureHeight + h > mSpanImageSize ||
                    texels > kMostPieceTexels) {
                    room = false;
                    return;
                }
                if (w > textureWidth) {
                    // Rows so far widened, transparent on the right.
                    std::vector<uint32_t> wider(size_t(w) * size_t(textureHeight), 0);
                    for (int row = 0; row < textureHeight; ++row) {
                        std::copy_n(texture.data() + size_t(row) * size_t(textureWidth),
                                    textureWidth, wider.data() + size_t(row) * size_t(w));
                    }
                    texture.swap(wider);
                    textureWidth = w;
                }
                texture.resize(size_t(textureWidth) * size_t(textureHeight + h), 0);
                for (int row = 0; row < h; ++row) {
                    size_t const at = size_t(textureHeight + row) * size_t(textureWidth);
                    std::copy_n(pixels + size_t(row) * size_t(w), w, texture.data() + at);
                }
                step.images.push_back({left, top, right, bottom, float(w), float(textureHeight),
                                       float(textureHeight + h)});
                textureHeight += h;
                grow(left, top, right, bottom);
            });
            size_t const texels = size_t(textureWidth) * size_t(textureHeight);
            if (!room || step.images.empty() || piece.texels + texels > kMostPieceTexels ||
                mPieceTexels + texels > kAllPieceTexels) {
                return false;
            }
            for (TPieceImage& image : step.images) {
                image.u /= float(textureWidth);
                image.v0 /= float(textureHeight);
                image.v1 /= float(textureHeight);
            }
            GLuint name = 0;
            glGenTextures(1, &name);
            UploadSpanImage(name, textureWidth, textureHeight, texture.data());
            step.name = name;
            piece.texels += texels;
            mPieceTexels += texels;
            piece.steps.push_back(std::move(step));
        }
        d = e;
    }
    return any;
}

int TGLDisplayHandler::EndSpanPiece() {
    bool kept = mCapturing && mCaptureKept;
    mCapturing = false;
    if (!kept || mCapturedDraws.empty() || mRenderTarget || !mGathering ||
        mSpanDrawing != kSpansAsImages) {
        return -1;
    }
    TSpanPiece piece;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    bool built = BuildPiece(piece);
    glBindTexture(GL_TEXTURE_2D, 0);
    mCaptured.clear();
    mCapturedDraws.clear();
    if (!built) {
        DeletePiece(piece);
        return -1;
    }
    piece.id = sNextSpanPiece++;
    mPieces.push_back(std::move(piece));
    return mPieces.back().id;
}

bool TGLDisplayHandler::DrawSpanPiece(int id, int dx, int dy) {
    TSpanPiece* piece = FindPiece(id);
    int width = 0, height = 0;
    if (!piece || mCapturing || mRenderTarget || !mGathering || mSpanDrawing != kSpansAsImages ||
        !TRenderer::GetInstance()->In2d() || !SpanImagesAllowed(&width, &height)) {
        return false;
    }
    // Moved, every coordinate must stay exact.
    TCutBox const& b = piece->bounds;
    if (std::abs(dx) > kPieceReach || std::abs(dy) > kPieceReach ||
        std::abs(b.left + dx) > kPieceReach || std::abs(b.right + dx) > kPieceReach ||
        std::abs(b.top + dy) > kPieceReach || std::abs(b.bottom + dy) > kPieceReach) {
        return false;
    }
    TCutBox const cut = SpanCutBox(width, height);
    if (cut.right <= cut.left || cut.bottom <= cut.top) {
        FlushBatch();
        return true;  // its draws would light nothing
    }
    TPendingPiece pending = {id, dx, dy, width, height, mBlendMode, cut, cut};
    pending.box.left = std::max(cut.left, b.left + dx);
    pending.box.top = std::max(cut.top, b.top + dy);
    pending.box.right = std::min(cut.right, b.right + dx);
    pending.box.bottom = std::min(cut.bottom, b.bottom + dy);
    // Quads and spans gathered later that touch none of its pixels may be drawn before it, so
    // that a text between sprites does not part their draws. Their coordinates are display
    // pixels only where the viewport is the display.
    if (mViewport.x == mDisplay.x && mViewport.y == mDisplay.y &&
        mViewport.width == mDisplay.width && mViewport.height == mDisplay.height) {
        mPendingPieces.push_back(pending);
        return true;
    }
    // What was gathered before is drawn first, as it would have been.
    FlushBatch();
    DrawPieceNow(*piece, pending);
    return true;
}

void TGLDisplayHandler::DrawPieceNow(TSpanPiece const& piece, TPendingPiece const& at) {
    EBlendMode const blend = mBlendMode;
    mBlendMode = at.blend;
    for (TPieceStep const& step : piece.steps) {
        if (!step.lines.empty()) {
            std::vector<TTransformedLitVert>& moved = mPieceLines;
            moved.assign(step.lines.begin(), step.lines.end());
            for (TTransformedLitVert& v : moved) {
                v.mPos.x += float(at.dx);
                v.mPos.y += float(at.dy);
            }
            DrawNow(TRenderer::kDrawLines, TVertexSet::kPreScaledTransformedLit, moved.data(),
                    unsigned(moved.size()), nullptr, 0);
            continue;
        }
        BeginSpanImageDraw(at.width, at.height, at.cut);
        ++mDrawCount;
        glBindTexture(GL_TEXTURE_2D, GLuint(step.name));
        // One primitive after another, in order, as the separate images were.
        glBegin(GL_QUADS);
        WhiteVertices();
        for (TPieceImage const& image : step.images) {
            float const l = float(image.left + at.dx), r = float(image.right + at.dx);
            float const t = float(image.top + at.dy), b = float(image.bottom + at.dy);
            glTexCoord2f(0, image.v0);
            glVertex3f(l, t, piece.z);
            glTexCoord2f(image.u, image.v0);
            glVertex3f(r, t, piece.z);
            glTexCoord2f(image.u, image.v1);
            glVertex3f(r, b, piece.z);
            glTexCoord2f(0, image.v1);
            glVertex3f(l, b, piece.z);
            ++mSpanCounts.images;
        }
        glEnd();
        mSpanCounts.spans += step.spans;
        EndSpanImageDraw();
    }
    mBlendMode = blend;
}

void TGLDisplayHandler::DrawPendingPieces() {
    if (mPendingPieces.empty()) {
        return;
    }
    // Taken out first: the draws below restore the clip, which sends what is gathered.
    std::vector<TPendingPiece> pending;
    pending.swap(mPendingPieces);
    for (TPendingPiece const& at : pending) {
        if (TSpanPiece const* piece = FindPiece(at.id)) {
            DrawPieceNow(*piece, at);
        }
    }
    pending.clear();
    if (mPendingPieces.empty()) {
        mPendingPieces.swap(pending);
    }
}

bool TGLDisplayHandler::TouchesPendingPiece(TTransformedLitVert const* v,
                                            unsigned int count) const {
    if (mPendingPieces.empty()) {
        return false;
    }
    float left = v[0].mPos.x, right = left, top = v[0].mPos.y, bottom = top;
    for (unsigned int i = 1; i < count; ++i) {
        left = std::min(left, v[i].mPos.x);
        right = std::max(right, v[i].mPos.x);
        top = std::min(top, v[i].mPos.y);
        bottom = std::max(bottom, v[i].mPos.y);
    }
    // A pixel lit lies within the vertices' box; one more on each side for lines and rounding.
    // Coordinates that are not numbers touch everything.
    if (!(left >= -float(kPieceReach) && right <= float(kPieceReach) &&
          top >= -float(kPieceReach) && bottom <= float(kPieceReach))) {
        return true;
    }
    int const l = int(std::floor(left)) - 1, r = int(std::ceil(right)) + 1;
    int const t = int(std::floor(top)) - 1, b = int(std::ceil(bottom)) + 1;
    for (TPendingPiece const& at : mPendingPieces) {
        if (l < at.box.right && at.box.left < r && t < at.box.bottom && at.box.top < b) {
            return true;
        }
    }
    return false;
}

void TGLDisplayHandler::DrawNow(TRenderer::EDrawType type, unsigned int kind,
                                TTransformedLitVert* vertices, unsigned int vertexCount,
                                unsigned short* indices, int count, bool flat) {
    ++mDrawCount;
    GLenum primitive = Primitive(type);
    ApplyBlendMode();
    bool capture = IsAlphaCapture();
    bool untextured = IsUntexturedType(type) || !mTextureData;
    if (untextured) {
        if (capture) {
            // The fragment's colour becomes the vertex alpha.
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
            glEnable(GL_TEXTURE_2D);
        } else {
            BindWhiteTexel();
        }
    } else {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, mTextureData->UseTextureName());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mTextureData->IsMipmapped() ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        SetWrap(GL_TEXTURE_WRAP_S, mMapModeU);
        SetWrap(GL_TEXTURE_WRAP_T, mMapModeV);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);

    if (mProjectionDirty && kind != TVertexSet::kPreScaledTransformedLit &&
        TRenderer::GetInstance()->In2d()) {
        ApplyOrthogonalProjection();
    }

    if (kind == TVertexSet::kTransformedLit || kind == TVertexSet::kPreScaledTransformedLit) {
        unsigned char* colors =
            MakeColorArray(&vertices->mDiffuse, sizeof(TTransformedLitVert), vertexCount);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        if (kind == TVertexSet::kTransformedLit) {
            // Clipping is the scissor box's: the projection covers the visible viewport, so
            // a clip smaller than the viewport cuts the drawing without moving it.
            TRect visible;
            visible.Intersect(ViewportRect(), DisplayRect());
            LoadOrtho(visible);
        } else {
            TRect box;
            box.Intersect(ViewportRect(), ClipRect());
            Scissor(TURect(unsigned(std::max(box.left, 0)), unsigned(std::max(box.top, 0)),
                           unsigned(std::max(box.right, 0)), unsigned(std::max(box.bottom, 0))));
            int w = mRenderTarget ? int(mRenderTarget->GetWidth()) : mDisplay.width;
            int h = mRenderTarget ? int(mRenderTarget->GetHeight()) : mDisplay.height;
            PushPixelViewport(w, h);
        }
        glDisable(GL_LIGHTING);
        glEnableClientState(GL_COLOR_ARRAY);
        char* base = reinterpret_cast<char*>(vertices);
        glVertexPointer(3, GL_FLOAT, sizeof(TTransformedLitVert), base);
        glTexCoordPointer(2, GL_FLOAT, sizeof(TTransformedLitVert),
                          base + offsetof(TTransformedLitVert, mUV));
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
        // Each line of one colour: the same pixels, and the driver sets up less per line.
        if (flat) {
            glShadeModel(GL_FLAT);
        }
        if (indices) {
            glDrawElements(primitive, count, GL_UNSIGNED_SHORT, indices);
        } else {
            glDrawArrays(primitive, 0, GLsizei(vertexCount));
        }
        if (flat) {
            glShadeModel(GL_SMOOTH);
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        if (kind == TVertexSet::kPreScaledTransformedLit) {
            PopViewport();
            SetClipRectangle(mClip);
        }
        delete[] colors;
    }

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (capture && untextured) {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    }
}

void TGLDisplayHandler::FillRect(int left, int top, int right, int bottom, TColor const& color,
                                 boost::shared_ptr<TTexture> texture) {
    FlushBatch();
    if (texture) {
        static_cast<TGLTextureData*>(texture->GetTextureData())
            ->FillRect(left, top, right, bottom, color);
        return;
    }

    bool capture = IsAlphaCapture();
    if (!capture && !mRenderTarget && ClearInstead(left, top, right, bottom, color)) {
        return;
    }
    EBlendMode saved = mBlendMode;
    if (capture) {
        glEnable(GL_TEXTURE_2D);
        mBlendMode = kBlendNormal;
        ApplyBlendMode();
    } else {
        BindWhiteTexel();
        glDisable(GL_BLEND);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();

    if (!mRenderTarget) {
        glOrtho(mDisplay.x, mDisplay.x + mDisplay.width, mDisplay.y,
                mDisplay.y + mDisplay.height, mNear, mFar);
        PushViewport(mDisplay.x, mDisplay.y, mDisplay.x + mDisplay.width,
                     mDisplay.y + mDisplay.height);
        FilledRect(left, mDisplay.height - top, right, mDisplay.height - bottom, color);
        PopViewport();
    } else {
        int w = int(mRenderTarget->GetWidth());
        int h = int(mRenderTarget->GetHeight());
        glOrtho(mDisplay.x, mDisplay.x + w, mDisplay.y + h, mDisplay.y, mNear, mFar);
        PushViewport(0, 0, w, h);
        if (capture) {
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        }
        FilledRect(left, h - bottom, right, h - top, color);
        PopViewport();
    }

    if (capture) {
        mBlendMode = saved;
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

bool TGLDisplayHandler::ClearInstead(int left, int top, int right, int bottom,
                                     TColor const& color) {
    // Only where a clear writes the very bytes the filled rectangle would: channels of 0 or 1
    // (no rounding between the two paths), no depth test. A clear needs no shader of the
    // driver's, which the first frame would otherwise wait for.
    auto exact = [](float c) { return c == 0.0f || c == 1.0f; };
    if (!exact(color.r) || !exact(color.g) || !exact(color.b) || !exact(color.a) ||
        glIsEnabled(GL_DEPTH_TEST)) {
        return false;
    }
    // The filled pixels: the rectangle (rows counted from the bottom), within the scissor box
    // when the scissor test is on.
    int x0 = std::min(left, right), x1 = std::max(left, right);
    int y0 = mDisplay.height - std::max(top, bottom), y1 = mDisplay.height - std::min(top, bottom);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    if (scissor) {
        x0 = std::max(x0, box[0]);
        y0 = std::max(y0, box[1]);
        x1 = std::min(x1, box[0] + box[2]);
        y1 = std::min(y1, box[1] + box[3]);
    }
    // What the fill leaves behind: no texturing, no blending, the fill's colour current, and
    // the projection applied again at the next draw.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(color.r, color.g, color.b, color.a);
    mProjectionDirty = true;
    if (x1 <= x0 || y1 <= y0) {
        return true;
    }
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissor) {
        glDisable(GL_SCISSOR_TEST);
    }
    return true;
}

void TGLDisplayHandler::SetCursor(boost::shared_ptr<TTexture> texture, TPoint hotSpot, bool) {
    if (texture) {
        static_cast<TGLTextureData*>(texture->GetTextureData())->ProcessColor();
    }
    mCursor = texture;
    mCursorHotSpot = hotSpot;
}

void TGLDisplayHandler::DrawCursor() const {
    TDisplayHost* host = TDisplayHost::GetInstance();
    if (!mCursor || !host || !host->IsForeground() || !host->IsCursorShown() ||
        !host->IsMouseInContent()) {
        return;
    }
    TPoint mouse = host->GetMouse();
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->Begin2d();
    TDrawSpec spec;
    spec.mMatrix(2, 0) = float(mouse.x - mCursorHotSpot.x + 1);
    spec.mMatrix(2, 1) = float(mouse.y - mCursorHotSpot.y + 1);
    spec.mMatrix(2, 2) = 1;
    spec.mFlags = TDrawSpec::kUseCenter;
    // The cursor is a simple texture, which sprite drawing otherwise refuses.
    TTextureData* data = mCursor->GetTextureData();
    uint8_t simple = data->mFlags & TTextureData::kSimple;
    data->mFlags &= uint8_t(~TTextureData::kSimple);
    mCursor->DrawSprite(spec);
    data->mFlags |= simple;
    renderer->End2d();
}
