// The floor of the start-up benchmark: the least an SDL2 + OpenGL program does before its first
// picture. It opens an 800 x 600 window, makes a 64 x 64 texture, draws it as one quad over the
// middle of a black frame, presents it, and then waits for the window to be closed (or for a
// signal). With --fullscreen the window covers the whole display and the 800 x 600 frame is
// drawn scaled to fit its middle, as a full-screen game shows its frame.
//
//   startup_floor [--fullscreen]
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSide = 64;

void Draw(SDL_Window* window, GLuint texture) {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    double scale = std::min(double(width) / kWidth, double(height) / kHeight);
    int frameWidth = int(kWidth * scale + 0.5);
    int frameHeight = int(kHeight * scale + 0.5);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport((width - frameWidth) / 2, (height - frameHeight) / 2, frameWidth, frameHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(100, 200);
    glTexCoord2f(1, 0);
    glVertex2f(700, 200);
    glTexCoord2f(1, 1);
    glVertex2f(700, 400);
    glTexCoord2f(0, 1);
    glVertex2f(100, 400);
    glEnd();
    SDL_GL_SwapWindow(window);
}

}  // namespace

int main(int argc, char** argv) {
    bool fullscreen = argc > 1 && std::strcmp(argv[1], "--fullscreen") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_DisplayMode display;
    SDL_Window* window = nullptr;
    if (fullscreen && SDL_GetDesktopDisplayMode(0, &display) == 0) {
        window = SDL_CreateWindow("start-up floor", 0, 0, display.w, display.h,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    } else if (!fullscreen) {
        window = SDL_CreateWindow("start-up floor", SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    }
    if (!window) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }

    static uint8_t pixels[kSide * kSide * 4];
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = pixels + (y * kSide + x) * 4;
            p[0] = uint8_t(64 + x * 2);
            p[1] = uint8_t(64 + y * 2);
            p[2] = 160;
            p[3] = 255;
        }
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);

    Draw(window, texture);
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT) {
            break;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            Draw(window, texture);
        }
    }
    glDeleteTextures(1, &texture);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
