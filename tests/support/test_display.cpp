/*
 * Sets up a real window with an OpenGL context for drawing tests and reads back what was drawn.
 * The window is shared by the whole process, while each TTestDisplay opens it at its own size and
 * installs itself as the display host until it is destroyed. Tests draw between BeginDraw and
 * EndDraw, for instance with DrawQuad. Pixel and ReadFrame flush the gathered draws before
 * reading, and both count rows from the top.
 */
#include "support/test_display.h"

#include <GL/gl.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "graphics/gl/gl_display_handler.h"
#include "graphics/image_file.h"
#include "graphics/renderer.h"
#include "platform/sdl/display_window.h"
#include "support/test_support.h"

namespace qztest {

TDisplayWindow& TTestDisplay::Window() {
    static std::unique_ptr<TDisplayWindow> sWindow;
    if (!sWindow) {
        sWindow.reset(new TDisplayWindow());
    }
    return *sWindow;
}

TTestDisplay::TTestDisplay(unsigned int width, unsigned int height) {
    // Throws before the host is replaced, so a failed constructor leaves nothing to restore.
    if (!Window().Open(width, height, false, "test")) {
        throw std::runtime_error("no window with an OpenGL context (is DISPLAY set?)");
    }
    mPrevious = TDisplayHost::SetInstance(this);
    TRenderer::ShutDown();
    TRenderer* renderer = TRenderer::GetInstance();
    TGLDisplayHandler::GetInstance()->SetDisplay(width, height, false, false, false, false);
    renderer->PopClippingRectangle();
    renderer->SetClippingRectangle(TURect(0, 0, width, height));
}

TTestDisplay::~TTestDisplay() {
    // The renderer is shut down while this object is still the host; only then does the previous
    // one return.
    TRenderer::ShutDown();
    TDisplayHost::SetInstance(mPrevious);
}

bool TTestDisplay::BeginDraw(bool copyFront) {
    // OpenGL calls go to the context that is current on the thread.
    Window().MakeCurrent();
    return TGLDisplayHandler::GetInstance()->BeginDraw(copyFront);
}

void TTestDisplay::EndDraw(bool present) { TGLDisplayHandler::GetInstance()->EndDraw(present); }

TColor32 TTestDisplay::Pixel(int x, int y) {
    unsigned int height = 0, width = 0;
    bool fullscreen = false;
    TGLDisplayHandler::GetInstance()->GetDisplay(&width, &height, &fullscreen);
    TColor32 pixel;
    // What the handler has gathered belongs in the frame read.
    TGLDisplayHandler::FlushPendingDraws();
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // OpenGL counts rows from the bottom: at height 600, y 0 reads row 599. This format and type
    // put alpha in the top byte of the value and blue in the lowest.
    glReadPixels(x, int(height) - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &pixel.value);
    return pixel;
}

std::vector<TColor32> TTestDisplay::ReadFrame(unsigned int width, unsigned int height) {
    std::vector<TColor32> bottomUp(size_t(width) * height);
    TGLDisplayHandler::FlushPendingDraws();
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 bottomUp.data());
    std::vector<TColor32> frame(bottomUp.size());
    for (unsigned int row = 0; row < height; ++row) {
        // Turns the rows over: with height 3, row 0 of the frame is copied from row 2 of what was
        // read.
        std::copy(bottomUp.begin() + long(size_t(height - 1 - row) * width),
                  bottomUp.begin() + long(size_t(height - row) * width),
                  frame.begin() + long(size_t(row) * width));
    }
    return frame;
}

bool TTestDisplay::SaveFrame(std::string const& name, unsigned int width, unsigned int height) {
    std::vector<TColor32> frame = ReadFrame(width, height);
    // The screen shows no alpha.
    for (TColor32& pixel : frame) {
        pixel.SetAlpha(255);
    }
    // "::" names an existing file by its own path.
    std::string path = ArtifactPath(name);
    // Creates the file empty, so that the path names an existing file; the temporary stream closes
    // it at the end of the statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    return EzPngSaveImage(("::" + path).c_str(), 1.0f, int(width), int(height),
                          int(width * 4), reinterpret_cast<unsigned char const*>(frame.data()));
}

void DrawQuad(float left, float top, float right, float bottom, TColor32 color, float u,
              float v) {
    TTransformedLitVert vertices[4];
    // The corners go round the rectangle, so the fan's triangles 0-1-2 and 0-2-3 cover it. u and v
    // are the texture coordinates at the bottom right: u 0.5 spans the left half of the texture.
    TVec2 const corners[4] = {TVec2(left, top), TVec2(right, top), TVec2(right, bottom),
                              TVec2(left, bottom)};
    TVec2 const uv[4] = {TVec2(0, 0), TVec2(u, 0), TVec2(u, v), TVec2(0, v)};
    for (int i = 0; i < 4; ++i) {
        vertices[i].mPos = TVec3(corners[i], 0.1f);
        vertices[i].mDiffuse = color;
        vertices[i].mUV = uv[i];
    }
    TVertexSet set(vertices, 4);
    TRenderer::GetInstance()->DrawVertices(TRenderer::kDrawTriangleFan, set);
}

}  // namespace qztest
