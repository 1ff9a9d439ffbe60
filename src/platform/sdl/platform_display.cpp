// The display on SDL2: the window and its OpenGL context, the frame end, the cursors, the
// window title and the browser.
// Provides: SetDisplay (window, context, a black first frame, the pointer centred in the
//   first window and kept over its point of the frame by a mode switch, the renderer's
//   clipping), SetFullscreen, the frame end (capture copy, software cursor,
//   frame-rate log on "QUILLOMERE_SHOWFPS"), buffer swaps, the system cursor hidden over the
//   content while the engine draws its own, the title, OpenBrowser for http and https through
//   SDL_OpenURL (xdg-open started with an argument vector, never a shell).
//   The full-screen switch fades through the renderer's black layer (TFadeLayer): out over
//   half a second before the mode changes, back over three seconds after, without waiting.
// Leaves out: hiding the menu bar and the Dock, the Hide menu shortcut, the
//   mouse tracking region (SDL reports entering and leaving itself) and the clipboard (none on
//   this platform, as before). Until an engine cursor is set the system's stays visible.
#include <SDL.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "files/file.h"
#include "files/preload_workers.h"
#include "graphics/fade_layer.h"
#include "graphics/gl/gl_display_handler.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "graphics/system_cursor.h"
#include "graphics/texture.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "ui/screen.h"
#include "ui/window_manager.h"

namespace {

char const* const kShowFpsVariable = "QUILLOMERE_SHOWFPS";
char const* const kSystemCursorFile = "__systemcursor__.png";
// The rasteriser's line calibration, kept for the next start on the same driver.
char const* const kLineCalibrationFile = "user:linecalibration.txt";
// At most one frame-rate line a second.
constexpr unsigned kFrameRateLineMs = 1000;
// Freed heap kept at the top rather than handed back, and the block size from which memory is
// mapped on its own (the ceiling the library's own moving threshold would reach; setting the
// first fixes the second).
constexpr int kHeapKeptBetweenFrames = 64 << 20;
constexpr int kHeapMapThreshold = 32 << 20;
// The heap's top that a worker faults in while the first window is made: what the driver's
// start, the first frames and the title's textures take (under the map threshold, so that it
// comes from the heap).
constexpr size_t kHeapFaultedAhead = 24 << 20;
constexpr unsigned kFrameRing = 15;

// The software GL driver takes each frame's memory from the heap and frees it when the frame
// is drawn; at the C library's default the heap's top went back to the system after every
// frame and the next frame faulted each page in again. The first window's memory comes from
// fresh pages at the heap's top, each faulted in at its first write on the main thread: a
// worker faults them in ahead.
void KeepHeapForFrames() {
    mallopt(M_TRIM_THRESHOLD, kHeapKeptBetweenFrames);
    mallopt(M_MMAP_THRESHOLD, kHeapMapThreshold);
    void* block = malloc(kHeapFaultedAhead);
    if (!block) {
        return;
    }
    // Freed, the block stays in the heap: below the trim threshold nothing goes back, so its
    // pages can be faulted in while the worker gets round to them (faulting in writes
    // nothing, and the free touches only the block's head). A block from elsewhere (a
    // sanitizer's allocator maps its own) is left alone.
    bool const fromHeap = uintptr_t(block) + kHeapFaultedAhead <= uintptr_t(sbrk(0));
    if (fromHeap) {
        TPreloadWorkers::FaultInAhead(block, kHeapFaultedAhead);
    }
    free(block);
}

bool SystemCursorVisible() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

bool StartsWithIgnoringCase(char const* text, char const* prefix) {
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

// TPlatform's display operations.

void TPlatform::SetDisplay(unsigned width, unsigned height, bool fullscreen) {
    TWindowManager* manager = mData->mWindowManager;
    if (manager && !manager->GetScreen()) {
        TScreen* screen = new TScreen();
        manager->SetScreen(screen);
        screen->SetWindowSize(width, height);
    }
    mData->SetDisplay(width, height, fullscreen);
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->PopClippingRectangle();
    renderer->SetClippingRectangle(TURect(0, 0, width, height));
}

void TPlatform::GetDisplay(unsigned* width, unsigned* height, bool* fullscreen) {
    mData->GetDisplay(width, height, fullscreen);
}

bool TPlatform::SetFullscreen(bool fullscreen) {
    unsigned width = 0, height = 0;
    bool current = false;
    GetDisplay(&width, &height, &current);
    if (current == fullscreen) {
        return true;
    }
    // Held over the whole switch, so that SetDisplay's own reservation fails and it does not
    // fade a second time.
    TFadeLayer* fade = TRenderer::GetInstance()->GetFadeLayer();
    bool faded = fade->Reserve(TFadeLayer::kMaxReservationMs);
    if (faded) {
        fade->FadeOut(TFadeLayer::kFadeOutMs, [this](unsigned ms) { mData->Sleep(ms); });
    }
    SetDisplay(width, height, fullscreen);
    if (faded) {
        fade->FadeIn(TFadeLayer::kFadeInMs);
        fade->Release();
    }
    return true;
}

bool TPlatform::IsFullscreen() { return mData->IsFullscreen(); }

void TPlatform::ShowCursor(bool show) { mData->ShowCursor(show); }

void TPlatform::SetCursor(boost::shared_ptr<TTexture> texture, TPoint hotSpot, bool flag) {
    mData->SetCursor(texture, hotSpot, flag);
}

void TPlatform::SetWindowTitle(str title) { mData->SetWindowTitle(title); }

void TPlatform::OpenBrowser(char const* url) {
    // Only web addresses reach the URL opener: a file, a program or another scheme never does.
    if (!url || !(StartsWithIgnoringCase(url, "http://") ||
                  StartsWithIgnoringCase(url, "https://"))) {
        WriteDbg("OpenBrowser refused an address that is not http or https: %s",
                 url ? url : "(null)");
        return;
    }
    if (SDL_OpenURL(url) != 0) {
        WriteDbg("OpenBrowser could not open %s: %s", url, SDL_GetError());
    }
}

bool TPlatform::StringToClipboard(str) { return false; }

str TPlatform::StringFromClipboard() { return str(""); }

// The platform data's side.

void TPlatformData::SetDisplay(unsigned width, unsigned height, bool fullscreen) {
    bool first = !mWindow.IsOpen();
    if (first) {
        KeepHeapForFrames();
    }
    // Entering full screen: the picture fades to black before the mode changes, and back after.
    TFadeLayer* fade = TRenderer::GetInstance()->GetFadeLayer();
    bool faded = fullscreen && fade->Reserve(TFadeLayer::kMaxReservationMs);
    if (faded) {
        fade->FadeOut(TFadeLayer::kFadeOutMs, [this](unsigned ms) { Sleep(ms); });
    }
    // A mode switch keeps the pointer over the point of the frame it was over; the first
    // window takes it to its centre.
    TPoint const pointer = first ? TPoint(int(width / 2), int(height / 2)) : mWindow.GetMouse();
    bool const keepPointer = first || mWindow.IsMouseInContent();
    if (!mWindow.Open(width, height, fullscreen, mWindowTitle.c_str())) {
        // Without a window and a context nothing can be drawn: the run ends here.
        if (mWindow.IsDisplayMissing()) {
            exit(-2);
        }
        fprintf(stderr, "SDL_GetError %s in file %s at line %d\n", SDL_GetError(),
                "src/platform/sdl/platform_display", __LINE__);
        exit(-2);
    }
    if (first) {
        mEvents.GetTranslator().SetWindowId(mWindow.GetWindowId());
    }
    mFullscreen = mWindow.IsFullscreen();
    if (mFullscreen) {
        HideSystemCursorInContent();
    }
    if (keepPointer) {
        mWindow.WarpMouse(pointer);
    }

    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    if (!handler) {
        TRenderer::GetInstance();
        handler = TGLDisplayHandler::GetInstance();
    }
    handler->SetDisplay(width, height, fullscreen, false, false, false);

    TRenderer* renderer = TRenderer::GetInstance();
    if (!mFirstFrameDrawn) {
        mFirstFrameDrawn = true;
        ShowCursor(false);
        if (renderer->BeginDraw(false)) {
            renderer->Begin2d();
            renderer->FillRect(TURect(0, 0, width, height), TColor(0, 0, 0, 0),
                               boost::shared_ptr<TTexture>());
            renderer->End2d();
            renderer->EndDraw(true);
        }
        ShowCursor(true);
        // The built-in arrow, its tip at (1, 1). The file layer only reads the image.
        TFile::AddMemoryFile(kSystemCursorFile, const_cast<unsigned char*>(gCursor),
                             gCursorSize);
        SetCursor(TTexture::GetSimple(kSystemCursorFile), TPoint(1, 1), false);
    }
    if (faded) {
        fade->FadeIn(TFadeLayer::kFadeInMs);
        fade->Release();
    }

    renderer->PopClippingRectangle();
    renderer->SetClippingRectangle(TURect(0, 0, width, height));

    if (!mVecDraw) {
        mVecDraw = new TQzMiniVecDraw();
        mVecDraw->CalibrateWithCache(kLineCalibrationFile);
    }
}

bool TPlatformData::BeginDraw(bool copyFront) {
    if (!mWindow.IsOpen()) {
        return false;
    }
    mWindow.MakeCurrent();
    return TGLDisplayHandler::GetInstance()->BeginDraw(copyFront);
}

void TPlatformData::EndDraw(bool present) {
    TRenderer* renderer = TRenderer::GetInstance();
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();

    // Capture copy: the frame's top-left area into the texture (upside down), then the
    // texture flipped over itself, so that it ends upright. The renderer refuses render
    // targets inside a frame, and this runs inside one, so the handler takes them directly.
    boost::shared_ptr<TTexture> capture = renderer->GetCaptureTexture();
    if (capture && !capture->IsSimple() &&
        handler->BeginRenderTarget(capture, TRenderer::kTargetOpaque)) {
        handler->EndRenderTarget();
        if (handler->BeginRenderTarget(capture, TRenderer::kTargetOverTextureOpaque)) {
            bool entered = renderer->Begin2d();
            TPoint internal = capture->GetInternalSize();
            float w = float(capture->GetWidth());
            float h = float(capture->GetHeight());
            TVec2 corners[4] = {TVec2(0, 0), TVec2(w, 0), TVec2(w, h), TVec2(0, h)};
            TVec2 const uv[2] = {TVec2(0, h / float(internal.y)), TVec2(w / float(internal.x), 0)};
            TTransformedLitVert vertices[4];
            CreateVertsFromRect(TVec2(0, 0), vertices, corners, uv, TMat3(), 1.0f,
                                TColor(1, 1, 1, 1));
            renderer->SetTexture(capture);
            renderer->SetBlendMode(kBlendOpaque);
            TVertexSet set(vertices, 4);
            renderer->DrawVertices(TRenderer::kDrawTriangleFan, set);
            if (entered) {
                renderer->End2d();
            }
            handler->EndRenderTarget();
            renderer->SetCaptureTexture(boost::shared_ptr<TTexture>());
        }
    }

    handler->EndDraw(present);

    if (!mFrameRateChecked) {
        mFrameRateChecked = true;
        mFrameRateLog = getenv(kShowFpsVariable) != nullptr;
    }
    if (mFrameRateLog) {
        unsigned now = Timer();
        mFrameTimes[mFrameIndex] = now;
        mFrameIndex = (mFrameIndex + 1) % kFrameRing;
        if (mFrameIndex == 0 && now - mLastFrameRateLine > kFrameRateLineMs) {
            mLastFrameRateLine = now;
            // The ring's 15 stamps span 14 frame intervals.
            unsigned span = now - mFrameTimes[0];
            if (span != 0) {
                WriteDbg("fps: %f", double(kFrameRing - 1) * 1000.0 / double(span));
            }
        }
    }
}

void TPlatformData::SwapBuffers() { mWindow.Swap(); }

void TPlatformData::FillRect(int left, int top, int right, int bottom, TColor const& color,
                             boost::shared_ptr<TTexture> texture) {
    TGLDisplayHandler::GetInstance()->FillRect(left, top, right, bottom, color, texture);
}

void TPlatformData::GetDisplay(unsigned* width, unsigned* height, bool* fullscreen) {
    TGLDisplayHandler::GetInstance()->GetDisplay(width, height, fullscreen);
}

TPoint TPlatformData::GetMouse() { return mWindow.GetMouse(); }

bool TPlatformData::IsMouseInContent() {
    if (!mWindow.IsOpen()) {
        return false;
    }
    unsigned width = 0, height = 0;
    bool fullscreen = false;
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    handler->GetDisplay(&width, &height, &fullscreen);
    TPoint mouse = handler->GetMouse();
    return mouse.x >= 0 && mouse.y >= 0 && mouse.x < int(width) && mouse.y < int(height);
}

TPoint TPlatformData::ToFramePoint(TPoint windowPoint) { return mWindow.ToFramePoint(windowPoint); }

void TPlatformData::ShowCursor(bool show) {
    mShowCursor = show;
    if (show) {
        ShowSystemCursorOutsideContent();
    } else {
        HideSystemCursorInContent();
    }
}

void TPlatformData::SetCursor(boost::shared_ptr<TTexture> texture, TPoint hotSpot, bool flag) {
    // Without a display (not yet, or no longer) there is nothing to draw the cursor with.
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    if (flag || !texture || !handler) {
        return;
    }
    handler->SetCursor(texture, hotSpot, false);
    HideSystemCursorInContent();
}

void TPlatformData::SetWindowTitle(str title) {
    mWindowTitle = title.c_str();
    mWindow.SetTitle(mWindowTitle.c_str());
}

// The display's side of the event translation.

void TPlatformData::SetFullscreen(bool fullscreen) {
    if (TPlatform* platform = TPlatform::GetInstance()) {
        platform->SetFullscreen(fullscreen);
    }
}

void TPlatformData::SwapDisplayMode() {
    if (!mFullscreen) {
        return;
    }
    if (mWindow.IsFullscreenModeActive()) {
        mWindow.LeaveFullscreenMode();
        mWindow.Hide();
    } else {
        mWindow.Hide();
        mWindow.EnterFullscreenMode();
        mWindow.Show();
        HideSystemCursorInContent();
    }
}

void TPlatformData::HideApplication() { mWindow.Minimize(); }

void TPlatformData::RaiseWindowInFullscreen() {
    if (mFullscreen) {
        mWindow.Raise();
    }
}

void TPlatformData::DisplayChanged() {
    if (TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance()) {
        handler->RebuildDisplay();
    }
}

void TPlatformData::HideSystemCursorInContent() {
    // Until an engine cursor is set there is nothing to draw in the system's place.
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    if (handler && handler->HasCursor() && SystemCursorVisible() && IsMouseInContent()) {
        SDL_ShowCursor(SDL_DISABLE);
    }
}

void TPlatformData::ShowSystemCursorOutsideContent() {
    if (!SystemCursorVisible() && !IsMouseInContent()) {
        SDL_ShowCursor(SDL_ENABLE);
    }
}

void TPlatformData::SetArrowCursor() { SDL_SetCursor(SDL_GetDefaultCursor()); }
