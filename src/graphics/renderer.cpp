/*
 * Checks the drawing state, then hands the work to a display handler made in the constructor. A
 * frame runs from BeginDraw to EndDraw, with 2-D drawing between Begin2d and End2d; EndDraw also
 * updates the frame rate and lays the HUD and the fade over the picture before the handler's
 * PostEndDraw. Drawing into a texture uses BeginRenderTarget and EndRenderTarget instead. The
 * flags, clip stack and statistics that these calls share live in one private data object. Mode
 * and vertex calls made out of order write a debug message.
 */
#include "graphics/renderer.h"

#include <vector>

#include "base/debug.h"
#include "base/timer.h"
#include "graphics/display_handler.h"
#include "graphics/display_host.h"
#include "graphics/fade_layer.h"
#include "graphics/screen_host.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "platform/platform.h"

void (*gPostDrawFunc)() = nullptr;

namespace {

// The frame-rate ring: the figure is taken over the 14 intervals between its 15 stamps.
constexpr unsigned kFrameRing = 15;

// The HUD: red text in the built-in font on a black box at the viewport's top-left.
const unsigned kHUDTextBox = 512;
const unsigned kHUDTextSize = 16;
const unsigned kHUDBoxWidth = 300;
const unsigned kHUDBoxHeight = 64;

}  // namespace

// State behind the renderer's methods. mInDraw is true inside a frame and inside a render target
// alike; mInRenderTarget tells the second case apart.
class TRendererData {
public:
    // The text graphic is held by a plain pointer, so it is released by hand; the shared pointers
    // release themselves.
    ~TRendererData() { TTextGraphic::Destroy(mHUDText); }

    unsigned mFrameIndex = 0;
    // Changes only once in every 15 ended frames and holds its value in between.
    float mFramesPerSecond = 0;
    // Millisecond stamps, one for each EndDraw; mFrameIndex is the slot written next.
    unsigned mFrameTimes[kFrameRing] = {};
    bool mHUD = false;
    TTextGraphic* mHUDText = nullptr;
    boost::shared_ptr<TTexture> mTexture;
    boost::shared_ptr<TTexture> mCaptureTexture;
    // The last entry is the clip in force.
    std::vector<TURect> mClipStack;
    bool mIn2d = false;
    bool mIn3d = false;
    bool mInDraw = false;
    bool mInRenderTarget = false;
    TFadeLayer mFade;
};

TRenderer* TRenderer::mInstance = nullptr;

TRenderer* TRenderer::GetInstance() {
    if (!mInstance) {
        mInstance = new TRenderer();
    }
    return mInstance;
}

void TRenderer::ShutDown() {
    delete mInstance;
    mInstance = nullptr;
}

TRenderer::TRenderer() : mData(new TRendererData()), mHandlerHolder(new THandlerHolder()) {
    mHandlerHolder->mHandler = CreateDisplayHandler();
}

TRenderer::~TRenderer() {
    delete mHandlerHolder->mHandler;
    delete mHandlerHolder;
    delete mData;
}

bool TRenderer::BeginDraw(bool restoreFront) {
    TDisplayHost* host = TDisplayHost::GetInstance();
    // Without a host the flag becomes false, so a following Begin2d is refused.
    mData->mInDraw = host && host->BeginDraw(restoreFront);
    return mData->mInDraw;
}

void TRenderer::EndDraw(bool present) {
    if (gPostDrawFunc) {
        gPostDrawFunc();
    }
    if (TDisplayHost* host = TDisplayHost::GetInstance()) {
        host->EndDraw(present);
    }

    // Unsigned, so the subtraction below stays right even if the counter wraps past its largest
    // value between two stamps.
    unsigned now = qzPlatformTimer();
    mData->mFrameTimes[mData->mFrameIndex] = now;
    mData->mFrameIndex = (mData->mFrameIndex + 1) % kFrameRing;
    // The index returns to 0 after every 15th stamp, and the rate is worked out only then. If the
    // 15 stamps span 233 ms, it is 14 * 1000 / 233, about 60.1.
    if (mData->mFrameIndex == 0) {
        // Slot 0 now holds the oldest of the 15 stamps: 14 frame intervals back.
        unsigned span = now - mData->mFrameTimes[0];
        // Stamps that are all equal would divide by zero; the previous figure stays instead.
        if (span != 0) {
            mData->mFramesPerSecond = float(kFrameRing - 1) * 1000.0f / float(span);
        }
    }

    // Must come before mInDraw is cleared, because the Begin2d in DrawHUD is refused outside a
    // frame.
    if (mData->mHUD) {
        DrawHUD();
    }
    // Over everything, the cursor too, as a fade of the display would be.
    mData->mFade.DrawOverFrame();
    mData->mInDraw = false;
    Handler()->PostEndDraw(present);
}

bool TRenderer::BeginRenderTarget(boost::shared_ptr<TTexture> target, ERenderTargetMode mode) {
    // Render targets neither nest nor open inside a frame. The null test stands first because
    // IsSimple is called through the pointer.
    if (!target || target->IsSimple() || mData->mInDraw || mData->mInRenderTarget) {
        return false;
    }
    bool begun = Handler()->BeginRenderTarget(target, mode);
    // Both flags follow the handler's answer, so a target it refuses leaves the renderer as it
    // was.
    mData->mInDraw = begun;
    mData->mInRenderTarget = begun;
    return begun;
}

void TRenderer::EndRenderTarget() {
    Handler()->EndRenderTarget();
    mData->mInRenderTarget = false;
    mData->mInDraw = false;
}

// 2-D mode does not nest: a second call returns false and changes nothing. A caller therefore
// pairs End2d only with a Begin2d that returned true, as DrawHUD does.
bool TRenderer::Begin2d() {
    if (mData->mIn2d) {
        WriteDbg("Begin2d called when already in Begin2d state");
        return false;
    }
    if (mData->mIn3d) {
        WriteDbg("Begin2d called when already in Begin3d state");
        return false;
    }
    if (!mData->mInDraw && !mData->mInRenderTarget) {
        WriteDbg("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    mData->mIn2d = Handler()->Begin2d();
    return mData->mIn2d;
}

void TRenderer::End2d() {
    if (!mData->mIn2d) {
        WriteDbg("End2d called when not in Begin2d state");
        return;
    }
    // Only a message: the mode is still left below, otherwise mIn2d would stay set and later
    // Begin2d calls would be refused.
    if (!mData->mInDraw && !mData->mInRenderTarget) {
        WriteDbg("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    }
    LeaveTwoD();
}

void TRenderer::LeaveTwoD() {
    Handler()->End2d();
    mData->mIn2d = false;
}

bool TRenderer::In2d() const { return mData->mIn2d; }

bool TRenderer::In3d() const { return mData->mIn3d; }

bool TRenderer::InDraw() const { return mData->mInDraw || mData->mInRenderTarget; }

void TRenderer::DrawVertices(EDrawType type, TVertexSet const& set) {
    if (!mData->mIn2d && !mData->mIn3d) {
        WriteDbg("DrawVertices called when not in Begin2d or Begin3d state");
        return;
    }
    Handler()->DrawVertices(type, set);
}

void TRenderer::DrawIndexedVertices(EDrawType type, TVertexSet const& set,
                                    unsigned short* indices, unsigned int count) {
    if (!mData->mIn2d && !mData->mIn3d) {
        WriteDbg("DrawIndexedVertices called when not in Begin2d or Begin3d state");
        return;
    }
    Handler()->DrawIndexedVertices(type, set, indices, int(count));
}

void TRenderer::FillRect(TURect const& rect, TColor const& color,
                         boost::shared_ptr<TTexture> texture) {
    if (texture) {
        Handler()->FillRect(int(rect.left), int(rect.top), int(rect.right), int(rect.bottom),
                            color, texture);
        return;
    }
    TRect viewport;
    GetViewport(&viewport);
    // From viewport to display coordinates: in a viewport from (100, 50) to (740, 530), the
    // rectangle (0, 0, 300, 64) becomes (100, 50, 400, 114).
    TRect moved(int32_t(rect.left) + viewport.left, int32_t(rect.top) + viewport.top,
                int32_t(rect.right) + viewport.left, int32_t(rect.bottom) + viewport.top);
    TRect cut;
    // Keeps a large fill inside the viewport: in the same example a right edge of 900 moves to
    // 1000 and is cut back to 740.
    cut.Intersect(moved, viewport);
    Handler()->FillRect(cut.left, cut.top, cut.right, cut.bottom, color, texture);
}

void TRenderer::SetTexture(boost::shared_ptr<TTexture> texture) {
    if (texture && texture->IsSimple()) {
        texture.reset();
    }
    // Shares ownership, so the current texture lives on after the caller drops its own pointer.
    mData->mTexture = texture;
    Handler()->SetTexture(texture);
}

void TRenderer::SetBlendMode(EBlendMode mode) { Handler()->SetBlendMode(mode); }

void TRenderer::SetCullMode(ECullMode mode) { Handler()->SetCullMode(mode); }

void TRenderer::SetTextureMapMode(ETextureMapMode u, ETextureMapMode v) {
    Handler()->SetTextureMapMode(u, v);
}

bool TRenderer::GetTextureSquareFlag() { return Handler()->GetTextureSquareFlag(); }

str TRenderer::GetOption(str name) { return Handler()->GetOption(name); }

void TRenderer::PushViewport(TRect const& rect) {
    Handler()->PushViewport(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PopViewport() { Handler()->PopViewport(); }

void TRenderer::GetViewport(TRect* rect) {
    Handler()->GetViewport(&rect->left, &rect->top, &rect->right, &rect->bottom);
}

// Needs a non-empty stack, since back() on an empty vector is undefined. Each caller has just
// stored an entry or left at least one.
void TRenderer::ApplyClip() { Handler()->SetClipRectangle(mData->mClipStack.back()); }

void TRenderer::PushClippingRectangle(TURect const& rect) {
    mData->mClipStack.push_back(rect);
    ApplyClip();
}

void TRenderer::PopClippingRectangle() {
    // The bottom entry is never popped, so surplus pops are ignored and a clip remains to fall
    // back on.
    if (mData->mClipStack.size() < 2) {
        return;
    }
    mData->mClipStack.pop_back();
    ApplyClip();
}

void TRenderer::SetClippingRectangle(TURect const& rect) {
    // On an empty stack this lays the bottom entry; otherwise it replaces the top one and leaves
    // those below for later pops.
    if (mData->mClipStack.empty()) {
        mData->mClipStack.push_back(rect);
    } else {
        mData->mClipStack.back() = rect;
    }
    ApplyClip();
}

TURect TRenderer::GetClippingRectangle() {
    // An empty stack reads as an empty rectangle, not as the whole display.
    return mData->mClipStack.empty() ? TURect(0, 0, 0, 0) : mData->mClipStack.back();
}

void TRenderer::SetCaptureTexture(boost::shared_ptr<TTexture> texture) {
    // A null texture skips the checks and clears the capture texture; a refused one leaves the
    // previous texture in place.
    if (texture) {
        TScreenHost* screen = TScreenHost::GetInstance();
        TRect rect;
        if (!screen || !screen->GetScreenRect(&rect)) {
            return;
        }
        // Compared in 64 bits, so neither an overflowing subtraction nor mixed signedness can make
        // unequal sizes look equal.
        if (int64_t(texture->GetWidth()) != int64_t(rect.right) - rect.left ||
            int64_t(texture->GetHeight()) != int64_t(rect.bottom) - rect.top) {
            return;
        }
    }
    mData->mCaptureTexture = texture;
}

boost::shared_ptr<TTexture> TRenderer::GetCaptureTexture() { return mData->mCaptureTexture; }

bool TRenderer::ToggleHUD() {
    bool previous = mData->mHUD;
    mData->mHUD = !previous;
    return previous;
}

float TRenderer::GetFramesPerSecond() const { return mData->mFramesPerSecond; }

// Points into mData, so the pointer is good only until ShutDown.
TFadeLayer* TRenderer::GetFadeLayer() { return &mData->mFade; }

void TRenderer::DrawHUD() {
    // Made when the HUD is first drawn and then kept; later frames only replace its text.
    if (!mData->mHUDText) {
        mData->mHUDText = TTextGraphic::Create("", kHUDTextBox, kHUDTextBox, 0, nullptr,
                                               kHUDTextSize, TColor(1, 0, 0, 1));
    }
    // These figures arrive as configuration strings. TSprite rewrites current_sprite_count
    // whenever a sprite is made or destroyed.
    int maxTextureMemory = TPlatform::GetConfig("max_texture_ram_allocated", "").to_int();
    int textureMemory = TPlatform::GetConfig("texture_ram_allocated", "").to_int();
    int sprites = TPlatform::GetConfig("current_sprite_count", "").to_int();
    // Byte counts, shown as kB by whole-number division: 1000000 bytes appear as 976.
    int total = int(qzGetTotalAllocated());
    int maximum = int(qzGetMaxAllocated());
    str text = str::getFormatted(
        "Quillomere Version %d.%d.%d.%d<br>%f FPS<tab pos='150'>Sprites: %d<br>Mem: %dkB"
        "<tab pos='150'>TexMem: %dkB<br>MaxMem: %dkB<tab pos='150'>MaxTexMem: %dkB<br>",
        4, 0, 16, 3, double(mData->mFramesPerSecond), sprites, total / 1024,
        textureMemory / 1024, maximum / 1024, maxTextureMemory / 1024);

    bool began = Begin2d();
    FillRect(TURect(0, 0, kHUDBoxWidth, kHUDBoxHeight), TColor(0, 0, 0, 0),
             boost::shared_ptr<TTexture>());
    mData->mHUDText->SetText(text);
    mData->mHUDText->Draw(TVec2(0, 0), kHUDTextBox, 1.0f, 0, 1.0f, boost::shared_ptr<TTexture>());
    // If 2-D mode was already on, Begin2d returned false and leaving the mode is up to whoever
    // entered it.
    if (began) {
        End2d();
    }
}
