#include "platform/sdl/display_window.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/debug.h"
#include "platform/sdl/event_pump.h"

// Xlib's macros (None, Bool, ...) would clash with names of the headers above.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace {

// Depth sizes asked for, best first.
constexpr int kDepthSizes[] = {32, 24};

std::string Latin1ToUtf8(char const* text) {
    std::string out;
    for (unsigned char const* p = reinterpret_cast<unsigned char const*>(text); *p; ++p) {
        if (*p < 0x80) {
            out += char(*p);
        } else {
            out += char(0xC0 | (*p >> 6));
            out += char(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

// On X11 the window manager carries out full-screen requests. Without one (a bare X server)
// nothing does, so the window is placed over the display by hand; with one it is left alone.
void PlaceWithoutWindowManager(SDL_Window* window, SDL_Rect const& rect) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != 0) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
        if (data) {
            XFree(data);
        }
        if (status == Success && count > 0) {
            return;
        }
    }
    XMoveResizeWindow(display, info.info.x11.window, rect.x, rect.y, unsigned(rect.w),
                      unsigned(rect.h));
    XSync(display, False);
#else
    (void)window;
    (void)rect;
#endif
}

bool HasVideoDriver(char const* name) {
    for (int i = 0, n = SDL_GetNumVideoDrivers(); i < n; ++i) {
        char const* driver = SDL_GetVideoDriver(i);
        if (driver && strcmp(driver, name) == 0) {
            return true;
        }
    }
    return false;
}

// Starts SDL's video on a driver that shows windows to the player. Left to itself SDL falls
// back to its off-screen driver, and the game would run on, drawing for nobody. A driver named
// in SDL_VIDEODRIVER (as tests name the dummy or off-screen one) is taken as it is.
bool StartVideo(std::string* why) {
    char const* asked = getenv("SDL_VIDEODRIVER");
    if (asked && *asked) {
        if (qzSdlInitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        *why = std::string(asked) + ": " + SDL_GetError();
        return false;
    }
    for (char const* driver : {"x11", "wayland"}) {
        std::string reason;
        if (!HasVideoDriver(driver)) {
            reason = "not in this build of SDL";
        } else if (strcmp(driver, "wayland") == 0 && !getenv("WAYLAND_DISPLAY") &&
                   !getenv("XDG_RUNTIME_DIR")) {
            // Without either there is no compositor's socket to find; probing only warns.
            reason = "neither WAYLAND_DISPLAY nor XDG_RUNTIME_DIR is set";
        } else {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
            if (qzSdlInitSubSystem(SDL_INIT_VIDEO) == 0) {
                return true;
            }
            reason = SDL_GetError();
        }
        *why += (why->empty() ? "" : "; ") + std::string(driver) + ": " + reason;
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return false;
}

}  // namespace

TDisplayWindow::~TDisplayWindow() {
    if (mContext) {
        SDL_GL_MakeCurrent(mWindow, mContext);
        FreeFrameBuffer();
        SDL_GL_MakeCurrent(mWindow, nullptr);
        SDL_GL_DeleteContext(mContext);
    }
    if (mWindow) {
        SDL_DestroyWindow(mWindow);
    }
    if (mOwnVideo) {
        qzSdlQuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool TDisplayWindow::Create(unsigned int width, unsigned int height, char const* title) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        std::string why;
        if (!StartVideo(&why)) {
            WriteDbg("The game needs a graphical display (an X server or a Wayland compositor) "
                     "and found none: %s", why.c_str());
            mNoDisplay = true;
            return false;
        }
        mOwnVideo = true;
    }
    for (int depth : kDepthSizes) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
        mWindow = SDL_CreateWindow(Latin1ToUtf8(title ? title : "").c_str(),
                                   SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width),
                                   int(height), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (mWindow) {
            mContext = SDL_GL_CreateContext(mWindow);
            if (mContext) {
                break;
            }
            SDL_DestroyWindow(mWindow);
            mWindow = nullptr;
        }
    }
    if (!mContext) {
        WriteDbg("No window with an OpenGL context could be made: %s", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(mWindow, mContext);
    // Under a virtual X server there is no retrace to wait for; frames are paced elsewhere.
    SDL_GL_SetSwapInterval(1);
    return true;
}

bool TDisplayWindow::Open(unsigned int width, unsigned int height, bool fullscreen,
                          char const* title) {
    if (!mWindow && !Create(width, height, title)) {
        return false;
    }
    MakeCurrent();
    mWidth = width;
    mHeight = height;
    int oldWidth = 0, oldHeight = 0;
    SDL_GL_GetDrawableSize(mWindow, &oldWidth, &oldHeight);

    FreeFrameBuffer();
    if (fullscreen) {
        SDL_DisplayMode wanted = {};
        bool found = false;
        int display = std::max(SDL_GetWindowDisplayIndex(mWindow), 0);
        for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n && !found; ++i) {
            found = SDL_GetDisplayMode(display, i, &wanted) == 0 && wanted.w == int(width) &&
                    wanted.h == int(height);
        }
        SDL_SetWindowSize(mWindow, int(width), int(height));
        if (found && SDL_SetWindowDisplayMode(mWindow, &wanted) == 0 &&
            SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN) == 0) {
            mFullscreen = true;
        } else if (SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 &&
                   MakeFrameBuffer()) {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(display, &bounds) == 0) {
                PlaceWithoutWindowManager(mWindow, bounds);
            }
            mFullscreen = true;
        } else {
            WriteDbg("Full screen is not available: %s", SDL_GetError());
            SDL_SetWindowFullscreen(mWindow, 0);
            mFullscreen = false;
        }
    } else {
        SDL_SetWindowFullscreen(mWindow, 0);
        SDL_SetWindowSize(mWindow, int(width), int(height));
        SDL_SetWindowPosition(mWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        SDL_Rect placed;
        SDL_GetWindowPosition(mWindow, &placed.x, &placed.y);
        placed.w = int(width);
        placed.h = int(height);
        PlaceWithoutWindowManager(mWindow, placed);
        mFullscreen = false;
    }
    SDL_ShowWindow(mWindow);
    SDL_RaiseWindow(mWindow);
    int newWidth = 0, newHeight = 0;
    SDL_GL_GetDrawableSize(mWindow, &newWidth, &newHeight);
    if (newWidth != oldWidth || newHeight != oldHeight) {
        PresentBlack();
    }
    return true;
}

void TDisplayWindow::PresentBlack() {
    // Mesa's software driver reads a window's size at its first use after a buffer swap. When
    // a render target has drawn through the window since the last swap, a resize goes unseen
    // until the next one, and frames are cut to the old size: one black frame settles it.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(mWindow);
    if (mFrameBuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, mFrameBuffer);
    }
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
}

bool TDisplayWindow::MakeFrameBuffer() {
    if (!SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) {
        SDL_SetError("the OpenGL driver has no frame buffer objects");
        return false;
    }
    GLuint names[2] = {0, 0};
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glGenRenderbuffers(2, names);
    glBindRenderbuffer(GL_RENDERBUFFER, names[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(mWidth), GLsizei(mHeight));
    glBindRenderbuffer(GL_RENDERBUFFER, names[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(mWidth),
                          GLsizei(mHeight));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, names[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, names[1]);
    mFrameBuffer = frameBuffer;
    mColorBuffer = names[0];
    mDepthBuffer = names[1];
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        SDL_SetError("the off-screen frame buffer is incomplete");
        FreeFrameBuffer();
        return false;
    }
    // The new frame starts black, as the window's did.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
    return true;
}

void TDisplayWindow::FreeFrameBuffer() {
    if (!mFrameBuffer) {
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint frameBuffer = mFrameBuffer;
    GLuint names[2] = {mColorBuffer, mDepthBuffer};
    glDeleteFramebuffers(1, &frameBuffer);
    glDeleteRenderbuffers(2, names);
    mFrameBuffer = mColorBuffer = mDepthBuffer = 0;
}

void TDisplayWindow::MakeCurrent() {
    if (mContext) {
        SDL_GL_MakeCurrent(mWindow, mContext);
    }
}

void TDisplayWindow::Letterbox(int* x, int* y, int* width, int* height) {
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(mWindow, &drawableWidth, &drawableHeight);
    if (mWidth == 0 || mHeight == 0 || drawableWidth <= 0 || drawableHeight <= 0) {
        *x = *y = 0;
        *width = int(mWidth);
        *height = int(mHeight);
        return;
    }
    double scale = std::min(double(drawableWidth) / mWidth, double(drawableHeight) / mHeight);
    *width = int(mWidth * scale + 0.5);
    *height = int(mHeight * scale + 0.5);
    *x = (drawableWidth - *width) / 2;
    *y = (drawableHeight - *height) / 2;
}

void TDisplayWindow::Swap() {
    if (!mWindow) {
        return;
    }
    if (!mFrameBuffer) {
        SDL_GL_SwapWindow(mWindow);
        return;
    }
    int x, y, width, height;
    Letterbox(&x, &y, &width, &height);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFrameBuffer);
    glBlitFramebuffer(0, 0, GLint(mWidth), GLint(mHeight), x, y, x + width, y + height,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(mWindow);
    glBindFramebuffer(GL_FRAMEBUFFER, mFrameBuffer);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
}

void TDisplayWindow::SetTitle(char const* latin1) {
    if (mWindow) {
        SDL_SetWindowTitle(mWindow, Latin1ToUtf8(latin1 ? latin1 : "").c_str());
    }
}

TPoint TDisplayWindow::GetMouse() {
    if (!mWindow) {
        return TPoint();
    }
    // Over the window, the position its own motion events gave: X11's global state is
    // refreshed only by raw device motion, so it stays behind a pointer moved any other way
    // (warped, or sent through XTest).
    if (SDL_GetMouseFocus() == mWindow) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        return ToFramePoint(TPoint(x, y));
    }
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(mWindow, &windowX, &windowY);
    return ToFramePoint(TPoint(globalX - windowX, globalY - windowY));
}

TPoint TDisplayWindow::ToFramePoint(TPoint point) {
    if (!mWindow || !mFrameBuffer) {
        return point;
    }
    // Window points to frame pixels through the letterbox (its GL rows count upward).
    int x, y, width, height;
    Letterbox(&x, &y, &width, &height);
    int drawableWidth = 0, drawableHeight = 0, windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(mWindow, &drawableWidth, &drawableHeight);
    SDL_GetWindowSize(mWindow, &windowWidth, &windowHeight);
    if (width <= 0 || height <= 0 || windowWidth <= 0 || windowHeight <= 0) {
        return point;
    }
    double px = double(point.x) * drawableWidth / windowWidth;
    double py = double(point.y) * drawableHeight / windowHeight;
    int top = drawableHeight - (y + height);
    return TPoint(int(std::floor((px - x) * mWidth / width)),
                  int(std::floor((py - top) * mHeight / height)));
}

bool TDisplayWindow::IsMouseInContent() {
    TPoint mouse = GetMouse();
    return mWindow && mouse.x >= 0 && mouse.y >= 0 && mouse.x < int(mWidth) &&
           mouse.y < int(mHeight);
}

void TDisplayWindow::WarpMouse(TPoint point) {
    if (!mWindow) {
        return;
    }
    if (!mFrameBuffer) {
        SDL_WarpMouseInWindow(mWindow, point.x, point.y);
        return;
    }
    int x, y, width, height;
    Letterbox(&x, &y, &width, &height);
    int drawableWidth = 0, drawableHeight = 0, windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(mWindow, &drawableWidth, &drawableHeight);
    SDL_GetWindowSize(mWindow, &windowWidth, &windowHeight);
    if (mWidth == 0 || mHeight == 0 || drawableWidth <= 0 || drawableHeight <= 0) {
        return;
    }
    int top = drawableHeight - (y + height);
    // The centre of the frame pixel, so that the way back lands on the same pixel.
    double px = x + (point.x + 0.5) * width / mWidth;
    double py = top + (point.y + 0.5) * height / mHeight;
    SDL_WarpMouseInWindow(mWindow, int(px * windowWidth / drawableWidth),
                          int(py * windowHeight / drawableHeight));
}

uint32_t TDisplayWindow::GetWindowId() const { return mWindow ? SDL_GetWindowID(mWindow) : 0; }

bool TDisplayWindow::IsFullscreenModeActive() const {
    return mWindow && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

void TDisplayWindow::LeaveFullscreenMode() {
    if (mWindow) {
        SDL_SetWindowFullscreen(mWindow, 0);
    }
}

void TDisplayWindow::EnterFullscreenMode() {
    if (mWindow && mFullscreen) {
        SDL_SetWindowFullscreen(mWindow, mFrameBuffer ? SDL_WINDOW_FULLSCREEN_DESKTOP
                                                      : SDL_WINDOW_FULLSCREEN);
    }
}

void TDisplayWindow::Hide() {
    if (mWindow) {
        SDL_HideWindow(mWindow);
    }
}

void TDisplayWindow::Show() {
    if (mWindow) {
        SDL_ShowWindow(mWindow);
    }
}

void TDisplayWindow::Minimize() {
    if (mWindow) {
        SDL_MinimizeWindow(mWindow);
    }
}

void TDisplayWindow::Raise() {
    if (mWindow && !(SDL_GetWindowFlags(mWindow) & SDL_WINDOW_INPUT_FOCUS)) {
        SDL_RaiseWindow(mWindow);
    }
}
