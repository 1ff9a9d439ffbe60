/*
 * Gives the screen tests their pause, colour comparison, PNG reader and tool runner.
 * TPicture::Read fills the pixel buffer that At and Alpha index without a bounds check, so callers
 * keep to Width and Height. RunTool blocks until the tool has closed its output and ended.
 */
#include "support/screen_tools.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace qztest {

void SleepMs(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    // A signal cuts nanosleep short and leaves the remaining time in t, so the loop sleeps just
    // the rest.
    while (nanosleep(&t, &t) != 0) {
    }
}

bool Near(TRgb a, TRgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string Text(TRgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

bool TPicture::Read(std::string const& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    mPixels.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means rows without padding, which the index sum in At relies on.
    if (!png_image_finish_read(&image, nullptr, mPixels.data(), 0, nullptr)) {
        png_image_free(&image);
        mWidth = mHeight = 0;
        return false;
    }
    mWidth = int(image.width);
    mHeight = int(image.height);
    return true;
}

int RunTool(std::vector<std::string> args, std::string* out) {
    // Close-on-exec: only the copy made on the tool's standard output stays open in it.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The read below sees the end of the output only when no write end is open, this one included.
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    // Drained before waitpid: a tool that fills the pipe would otherwise block and never exit.
    while (rc == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, size_t(n));
    }
    close(pipeFds[0]);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (out) {
        *out = output;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qztest
