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
#include <GL/glx.h>
#include <X11/Xatom.h>
#endif

#include <system_error>
#include <thread>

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

// On X11 the window manager carries out full-screen requests and places windows. Without
// one (a bare X server) nothing does, and SDL waits for it in vain at each request.
bool HasWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return true;
    }
    Display* display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) {
        return false;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data);
    if (data) {
        XFree(data);
    }
    return status == Success && count > 0;
#else
    (void)window;
    return true;
#endif
}

// A display mode of exactly width x height on the window's display.
bool FindDisplayMode(SDL_Window* window, unsigned int width, unsigned int height,
                     SDL_DisplayMode* mode) {
    int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        if (SDL_GetDisplayMode(display, i, mode) == 0 && mode->w == int(width) &&
            mode->h == int(height)) {
            return true;
        }
    }
    return false;
}

// Where a full-screen window goes when nobody would carry out SDL's request: over the whole
// display, by hand. False where a window manager is there to do it.
bool LaidOverBounds(SDL_Window* window, SDL_Rect* bounds) {
    int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    return !HasWindowManager(window) && SDL_GetDisplayBounds(display, bounds) == 0;
}

// Without a window manager a window that left SDL's full screen keeps the display's size
// and place, so it is placed by hand; with one it is left alone.
void PlaceWithoutWindowManager(SDL_Window* window, SDL_Rect const& rect) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (HasWindowManager(window)) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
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

// Video started ahead of any window, not yet taken over by one.
bool sVideoAhead = false;

// The thread loading the OpenGL driver ahead of the first window, and its X connection.
struct TDriverAhead {
    std::thread thread;
    void* display = nullptr;
};
TDriverAhead* sDriverAhead = nullptr;
// The connection of a driver loaded for a window that never came. Closing it would unload the
// driver, whose libraries do not give back what they took when they started; it ends with the
// process instead.
void* sDriverAheadKept = nullptr;

// Joins the thread; its connection is closed once a window's context holds the driver.
void FinishDriverAhead(bool contextMade) {
    if (!sDriverAhead) {
        return;
    }
    sDriverAhead->thread.join();
#if defined(SDL_VIDEO_DRIVER_X11)
    if (sDriverAhead->display) {
        if (contextMade || sDriverAheadKept) {
            XCloseDisplay(static_cast<Display*>(sDriverAhead->display));
        } else {
            sDriverAheadKept = sDriverAhead->display;
        }
    }
#endif
    delete sDriverAhead;
    sDriverAhead = nullptr;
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

void TDisplayWindow::StartVideoAhead() {
    std::string why;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && StartVideo(&why)) {
        sVideoAhead = true;
    }
}

void TDisplayWindow::StartDriverAhead() {
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL's video will start on X when no other driver is named and an X display is.
    char const* asked = getenv("SDL_VIDEODRIVER");
    char const* named = getenv("DISPLAY");
    if (sDriverAhead || (asked && *asked && strcmp(asked, "x11") != 0) || !named ||
        !*named) {
        return;
    }
    // Before any other Xlib call of the process, as Xlib asks; SDL's video calls it again.
    XInitThreads();
    TDriverAhead* ahead = new TDriverAhead();
    try {
        ahead->thread = std::thread([ahead] {
            Display* display = XOpenDisplay(nullptr);
            if (display) {
                glXQueryExtensionsString(display, DefaultScreen(display));
            }
            ahead->display = display;
        });
    } catch (std::system_error const&) {
        delete ahead;
        return;
    }
    sDriverAhead = ahead;
#endif
}

void TDisplayWindow::StopVideoAhead() {
    FinishDriverAhead(false);
    if (sVideoAhead) {
        sVideoAhead = false;
        qzSdlQuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool TDisplayWindow::Create(unsigned int width, unsigned int height, bool fullscreen,
                            char const* title) {
    if (sVideoAhead) {
        sVideoAhead = false;
        mOwnVideo = true;
    } else if (!SDL_WasInit(SDL_INIT_VIDEO)) {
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
            // A window that will be laid over the display gets the display's size before its
            // context exists: the driver then never sees it change size, and the first frame
            // needs no black frame before it to settle the new size.
            SDL_DisplayMode mode;
            SDL_Rect bounds;
            if (fullscreen && !FindDisplayMode(mWindow, width, height, &mode) &&
                LaidOverBounds(mWindow, &bounds)) {
                SDL_SetWindowPosition(mWindow, bounds.x, bounds.y);
                SDL_SetWindowSize(mWindow, bounds.w, bounds.h);
            }
            mContext = SDL_GL_CreateContext(mWindow);
            if (mContext) {
                break;
            }
            SDL_DestroyWindow(mWindow);
            mWindow = nullptr;
        }
    }
    FinishDriverAhead(mContext != nullptr);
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
    if (!mWindow && !Create(width, height, fullscreen, title)) {
        return false;
    }
    MakeCurrent();
    mWidth = width;
    mHeight = height;
    int oldWidth = 0, oldHeight = 0;
    SDL_GL_GetDrawableSize(mWindow, &oldWidth, &oldHeight);

    FreeFrameBuffer();
    mLaidOver = false;
    mLaidOverActive = false;
    if (fullscreen) {
        SDL_DisplayMode wanted = {};
        bool found = FindDisplayMode(mWindow, width, height, &wanted);
        SDL_Rect bounds;
        bool layOver = !found && LaidOverBounds(mWindow, &bounds);
        // A window to be laid over is not first sized to the frame: each size the driver sees
        // change costs a black frame.
        if (!layOver) {
            SDL_SetWindowSize(mWindow, int(width), int(height));
        }
        if (found && SDL_SetWindowDisplayMode(mWindow, &wanted) == 0 &&
            SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN) == 0) {
            mFullscreen = true;
        } else if ((layOver || (found && LaidOverBounds(mWindow, &bounds))) &&
                   MakeFrameBuffer()) {
            // Nobody would carry out SDL's full-screen request, and SDL would wait for it:
            // the window is laid over the display itself.
            SDL_SetWindowFullscreen(mWindow, 0);
            SDL_SetWindowPosition(mWindow, bounds.x, bounds.y);
            SDL_SetWindowSize(mWindow, bounds.w, bounds.h);
            mLaidOver = true;
            mLaidOverActive = true;
            mFullscreen = true;
        } else if (SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 &&
                   MakeFrameBuffer()) {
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
    // The colour is a texture, so that presenting it is one textured quad: the software
    // driver's scaling blit compiles shaders of its own at its first use, which cost more than
    // the rest of the first frame.
    GLuint frameBuffer = 0, color = 0, depth = 0;
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(mWidth), GLsizei(mHeight), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(mWidth),
                          GLsizei(mHeight));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    mFrameBuffer = frameBuffer;
    mColorTexture = color;
    mDepthBuffer = depth;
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
    GLuint color = mColorTexture;
    GLuint depth = mDepthBuffer;
    glDeleteFramebuffers(1, &frameBuffer);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
    mFrameBuffer = mColorTexture = mDepthBuffer = 0;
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
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(mWindow, &drawableWidth, &drawableHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Whatever the renderer left set is put back after the quad.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GLint activeTexture = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
        glMatrixMode(mode);
        glPushMatrix();
        glLoadIdentity();
    }
    glViewport(0, 0, drawableWidth, drawableHeight);
    for (GLenum state : {GL_SCISSOR_TEST, GL_BLEND, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_STENCIL_TEST,
                         GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_COLOR_LOGIC_OP, GL_DITHER,
                         GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}) {
        glDisable(state);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, mColorTexture);
    // The frame times white, as the renderer draws its textures: the driver's code for them
    // serves this quad too.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Corners in clip space, reckoned as the driver's own blit reckons them, so that every
    // pixel samples the frame where the blit did.
    auto clipX = [&](int px) { return float(px) / float(drawableWidth) * 2.0f - 1.0f; };
    auto clipY = [&](int py) { return float(py) / float(drawableHeight) * 2.0f - 1.0f; };
    float left = clipX(x), right = clipX(x + width);
    float bottom = clipY(y), top = clipY(y + height);
    // The bars beside the frame: black quads of the same kind (the frame's texture times
    // black) rather than a clear of the whole window, which would write every pixel twice
    // (and a clear cut to the bars costs the driver code of its own).
    glBegin(GL_QUADS);
    glColor4f(0, 0, 0, 1);
    glTexCoord2f(0, 0);
    float const bars[4][4] = {{-1, -1, left, 1},
                              {right, -1, 1, 1},
                              {left, -1, right, bottom},
                              {left, top, right, 1}};
    for (auto const& bar : bars) {
        if (bar[2] > bar[0] && bar[3] > bar[1]) {
            glVertex2f(bar[0], bar[1]);
            glVertex2f(bar[2], bar[1]);
            glVertex2f(bar[2], bar[3]);
            glVertex2f(bar[0], bar[3]);
        }
    }
    glEnd();
    glBegin(GL_TRIANGLE_FAN);
    // Given inside the quad, the colour reaches the driver per vertex, as the renderer's do.
    glColor4f(1, 1, 1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(left, top);
    glTexCoord2f(1, 1);
    glVertex2f(right, top);
    glTexCoord2f(1, 0);
    glVertex2f(right, bottom);
    glTexCoord2f(0, 0);
    glVertex2f(left, bottom);
    glEnd();
    for (GLenum mode : {GL_TEXTURE, GL_MODELVIEW, GL_PROJECTION}) {
        glMatrixMode(mode);
        glPopMatrix();
    }
    glActiveTexture(GLenum(activeTexture));
    glPopAttrib();
    SDL_GL_SwapWindow(mWindow);
    glBindFramebuffer(GL_FRAMEBUFFER, mFrameBuffer);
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
    if (mLaidOver) {
        return mLaidOverActive;
    }
    return mWindow && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

void TDisplayWindow::LeaveFullscreenMode() {
    // A window laid over the display changed no mode: there is nothing to give back.
    if (mLaidOver) {
        mLaidOverActive = false;
    } else if (mWindow) {
        SDL_SetWindowFullscreen(mWindow, 0);
    }
}

void TDisplayWindow::EnterFullscreenMode() {
    if (mLaidOver) {
        mLaidOverActive = mFullscreen;
    } else if (mWindow && mFullscreen) {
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
