// Times a program from its launch to its picture: starts the command given after its options,
// finds the program's top-level window on the X display by its _NET_WM_PID, and polls rows of
// the window's pixels spread over its whole height every millisecond. A frame counts as the
// picture once at least 5 % of those pixels have some channel above 32/255: a frame that is
// black or nearly so (the first frames of a full-screen fade-in, every channel at 2/255 or
// less) is not the picture. It prints the milliseconds from launch to that first visible frame,
// then to the frame at full brightness: the first whose mean brightness is within 0.5 % of
// where the picture settles (it settles once its mean has changed less than that for a
// second; a picture without a fade is at full brightness at once). Then it ends the program
// (SIGTERM, and SIGKILL when it is still there two seconds later). With --idle, it first lets
// the program sit for that many seconds more and prints, after the two times, the processor
// time the program used in them as a percentage of one core; --settle starts those seconds
// that long after the frame at full brightness. With --next-screen, --settle counts instead
// from the settling of the screen that follows the first picture (a start-up's card is the
// first picture to hold still, and the screen after it may still slide and fade in), and
// that settling time follows the percentage. With --describe it writes to standard error
// what the window showed at its first frame that was not all black, at the visible frame and
// at full brightness (brightest channel and share of lit pixels).
//
//   startup_first_frame [--timeout SECONDS] [--settle SECONDS] [--idle SECONDS]
//                       [--next-screen 1] [--describe 1] COMMAND ...
//
// Exit status 0 with the times on standard output; 1 with a message on standard error when the
// program ends or the timeout passes first, or there is no X display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Rows sampled, spread evenly over the window's height.
constexpr int kRows = 64;
// A pixel is lit when some channel is above this; a frame is visible when this share of the
// sampled pixels is lit.
constexpr unsigned kLitLevel = 32;
constexpr double kVisibleShare = 0.05;
// Full brightness: within this share of the settled mean, which has held that close for
// kSettledMs.
constexpr double kSettledShare = 0.005;
constexpr double kSettledMs = 1000;
// The screen after the first picture counts as settled once it has held for this long: the
// main menu holds still for a second while its welcome tip waits to pop up.
constexpr double kScreenHeldMs = 2000;

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// An unmapped or vanished window makes XGetImage fail; the next poll tries again.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

long WindowPid(Display* display, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 1) {
            pid = long(*reinterpret_cast<unsigned long*>(data));
        }
        XFree(data);
    }
    return pid;
}

Window FindWindow(Display* display, pid_t pid, Atom pidAtom) {
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return 0;
    }
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (WindowPid(display, children[i], pidAtom) == long(pid)) {
            found = children[i];
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

struct TLook {
    double litShare = 0;    // of the sampled pixels, those with a channel above kLitLevel
    double mean = 0;        // mean of each sampled pixel's brightest channel
    unsigned brightest = 0; // the brightest channel of any sampled pixel
    uint64_t hash = 0;      // of every sampled pixel: any change to them changes it
};

bool Look(Display* display, Window window, TLook* look) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        attributes.map_state != IsViewable || attributes.height < kRows || attributes.width < 1) {
        return false;
    }
    unsigned long lit = 0, count = 0;
    double sum = 0;
    unsigned brightest = 0;
    uint64_t hash = 1469598103934665603ull;
    for (int row = 0; row < kRows; ++row) {
        int y = int((row + 0.5) * attributes.height / kRows);
        XImage* image =
            XGetImage(display, window, 0, y, unsigned(attributes.width), 1, AllPlanes, ZPixmap);
        if (!image) {
            return false;
        }
        for (int x = 0; x < image->width; ++x) {
            unsigned long pixel = XGetPixel(image, x, 0);
            hash = (hash ^ (pixel & 0xFFFFFF)) * 1099511628211ull;
            unsigned channel = std::max({unsigned(pixel >> 16 & 0xFF), unsigned(pixel >> 8 & 0xFF),
                                         unsigned(pixel & 0xFF)});
            brightest = std::max(brightest, channel);
            lit += channel > kLitLevel;
            sum += channel;
            ++count;
        }
        XDestroyImage(image);
    }
    look->litShare = double(lit) / double(count);
    look->mean = sum / double(count);
    look->brightest = brightest;
    look->hash = hash;
    return true;
}

void Describe(char const* what, double ms, TLook const& look) {
    std::fprintf(stderr, "%s at %.1f ms: brightest channel %u/255, %.1f %% of pixels lit\n", what,
                 ms, look.brightest, look.litShare * 100);
}

void EndChild(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 2000; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        usleep(1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// User and system time of the process so far, in clock ticks; -1 when it cannot be read.
long long CpuTicks(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* file = std::fopen(path, "r");
    if (!file) {
        return -1;
    }
    char line[1024];
    size_t n = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[n] = 0;
    // The name in parentheses may hold blanks: the fields are counted after its end.
    char const* at = std::strrchr(line, ')');
    if (!at) {
        return -1;
    }
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                    &stime) != 2) {
        return -1;
    }
    return (long long)(utime + stime);
}

// After the first picture settled at mean first (a start-up's card): the milliseconds from
// start to the next screen's settling: once its mean has moved away from first by more than the
// share, the first moment its sampled pixels have held unchanged for kScreenHeldMs; -1 when the program ended or the timeout passed.
double NextScreenSettled(Display* display, Window window, pid_t pid, double start,
                         double timeout, double first) {
    bool moved = false;
    uint64_t hash = 0;
    double since = 0;
    for (;;) {
        double now = Now();
        if (now - start > timeout * 1e3 || waitpid(pid, nullptr, WNOHANG) == pid) {
            return -1;
        }
        TLook look;
        if (!Look(display, window, &look)) {
            usleep(1000);
            continue;
        }
        double at = Now() - start;
        if (!moved) {
            moved = look.mean < first * (1 - kSettledShare) || look.mean > first * (1 + kSettledShare);
            if (!moved) {
                usleep(1000);
                continue;
            }
        }
        // Held: not one sampled pixel changed since then (a sliding button behind a dialog
        // moves the mean by less than the share).
        if (look.hash != hash) {
            hash = look.hash;
            since = at;
        } else if (at - since >= kScreenHeldMs) {
            return at;
        }
        usleep(1000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    double timeout = 30;
    double idle = 0;
    double settle = 0;
    double describe = 0;
    double nextScreen = 0;
    int first = 1;
    for (; first + 1 < argc; first += 2) {
        double* option = std::strcmp(argv[first], "--timeout") == 0  ? &timeout
                         : std::strcmp(argv[first], "--idle") == 0   ? &idle
                         : std::strcmp(argv[first], "--settle") == 0 ? &settle
                         : std::strcmp(argv[first], "--describe") == 0 ? &describe
                         : std::strcmp(argv[first], "--next-screen") == 0 ? &nextScreen
                                                                       : nullptr;
        if (!option) {
            break;
        }
        *option = std::atof(argv[first + 1]);
    }
    if (first >= argc) {
        std::fprintf(stderr,
                     "usage: %s [--timeout SECONDS] [--settle SECONDS] [--idle SECONDS] "
                     "[--next-screen 1] [--describe 1] COMMAND [ARGUMENTS...]\n",
                     argv[0]);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    double start = Now();
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "fork: %s\n", std::strerror(errno));
        return 1;
    }
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(argv[first], argv + first);
        _exit(127);
    }

    Window window = 0;
    int status = 1;
    bool seen = false;
    double visible = -1;
    TLook visibleLook;
    // Means since the visible frame, and when each was looked at.
    std::vector<double> times, means;
    std::vector<TLook> looks;
    for (;;) {
        double now = Now();
        if (now - start > timeout * 1e3) {
            std::fprintf(stderr, "%s: no %s within %g s\n", argv[first],
                         visible < 0 ? "picture" : "settled picture", timeout);
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "%s ended before its picture settled\n", argv[first]);
            XCloseDisplay(display);
            return 1;
        }
        if (!window) {
            window = FindWindow(display, pid, pidAtom);
        }
        TLook look;
        if (!window || !Look(display, window, &look)) {
            usleep(1000);
            continue;
        }
        double at = Now() - start;
        if (!seen && look.brightest > 0) {
            seen = true;
            if (describe > 0) {
                Describe("first frame not all black", at, look);
            }
        }
        if (visible < 0 && look.litShare >= kVisibleShare) {
            visible = at;
            visibleLook = look;
        }
        if (visible < 0) {
            usleep(1000);
            continue;
        }
        times.push_back(at);
        means.push_back(look.mean);
        looks.push_back(look);
        // Settled: every mean of the last second within the share of this one.
        double settled = look.mean;
        bool held = at - visible >= kSettledMs;
        for (size_t i = times.size(); held && i-- > 0 && at - times[i] <= kSettledMs;) {
            held = means[i] >= settled * (1 - kSettledShare) &&
                   means[i] <= settled * (1 + kSettledShare);
        }
        if (!held) {
            usleep(1000);
            continue;
        }
        size_t full = 0;
        while (full + 1 < means.size() && means[full] < settled * (1 - kSettledShare)) {
            ++full;
        }
        if (describe > 0) {
            Describe("visible frame", visible, visibleLook);
            Describe("full brightness", times[full], looks[full]);
        }
        if (idle <= 0) {
            std::printf("%.1f %.1f\n", visible, times[full]);
            status = 0;
            break;
        }
        // The second spent settling counts towards the settling time.
        double waited = at - times[full];
        double screen = -1;
        if (nextScreen > 0) {
            screen = NextScreenSettled(display, window, pid, start, timeout, settled);
            if (screen < 0) {
                std::fprintf(stderr, "%s: no next screen settled within %g s\n", argv[first],
                             timeout);
                break;
            }
            waited = Now() - start - screen;
        }
        if (settle * 1e3 > waited) {
            usleep(useconds_t((settle * 1e3 - waited) * 1e3));
        }
        long long before = CpuTicks(pid);
        double from = Now();
        usleep(useconds_t(idle * 1e6));
        long long after = CpuTicks(pid);
        double seconds = (Now() - from) / 1e3;
        if (before < 0 || after < 0) {
            std::fprintf(stderr, "%s ended while it sat idle\n", argv[first]);
            break;
        }
        double percent = double(after - before) / double(sysconf(_SC_CLK_TCK)) / seconds * 100;
        if (screen >= 0) {
            std::printf("%.1f %.1f %.1f %.1f\n", visible, times[full], percent, screen);
        } else {
            std::printf("%.1f %.1f %.1f\n", visible, times[full], percent);
        }
        status = 0;
        break;
    }
    EndChild(pid);
    XCloseDisplay(display);
    return status;
}
