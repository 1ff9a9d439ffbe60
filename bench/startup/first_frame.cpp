// Times a program from its launch to its first picture: starts the command given after its
// options, finds the program's top-level window on the X display by its _NET_WM_PID, and polls
// the window's pixels every millisecond until some pixel of its middle band is not black. It
// prints the milliseconds from launch to that poll, then ends the program (SIGTERM, and SIGKILL
// when it is still there two seconds later). With --idle, it first lets the program sit for
// that many seconds more and prints, after the time, the processor time the program used in
// them as a percentage of one core; --settle starts those seconds that long after the first
// picture (a full-screen start fades in over its first frames).
//
//   startup_first_frame [--timeout SECONDS] [--settle SECONDS] [--idle SECONDS] COMMAND ...
//
// Exit status 0 with the time on standard output; 1 with a message on standard error when the
// program ends or the timeout passes first, or there is no X display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Rows either side of the middle that make the band.
constexpr int kBandHalf = 8;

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

bool BandLit(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        attributes.map_state != IsViewable || attributes.height < 2 * kBandHalf) {
        return false;
    }
    int top = attributes.height / 2 - kBandHalf;
    XImage* image = XGetImage(display, window, 0, top, unsigned(attributes.width),
                              2 * kBandHalf, AllPlanes, ZPixmap);
    if (!image) {
        return false;
    }
    bool lit = false;
    for (int y = 0; y < image->height && !lit; ++y) {
        for (int x = 0; x < image->width && !lit; ++x) {
            lit = (XGetPixel(image, x, y) & 0xFFFFFFul) != 0;
        }
    }
    XDestroyImage(image);
    return lit;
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

}  // namespace

int main(int argc, char** argv) {
    double timeout = 30;
    double idle = 0;
    double settle = 0;
    int first = 1;
    for (; first + 1 < argc; first += 2) {
        double* option = std::strcmp(argv[first], "--timeout") == 0  ? &timeout
                         : std::strcmp(argv[first], "--idle") == 0   ? &idle
                         : std::strcmp(argv[first], "--settle") == 0 ? &settle
                                                                     : nullptr;
        if (!option) {
            break;
        }
        *option = std::atof(argv[first + 1]);
    }
    if (first >= argc) {
        std::fprintf(stderr,
                     "usage: %s [--timeout SECONDS] [--settle SECONDS] [--idle SECONDS] "
                     "COMMAND [ARGUMENTS...]\n",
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
    for (;;) {
        double now = Now();
        if (now - start > timeout * 1e3) {
            std::fprintf(stderr, "%s: no picture within %g s\n", argv[first], timeout);
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "%s ended before its first picture\n", argv[first]);
            XCloseDisplay(display);
            return 1;
        }
        if (!window) {
            window = FindWindow(display, pid, pidAtom);
        }
        if (window && BandLit(display, window)) {
            double shown = Now() - start;
            if (idle <= 0) {
                std::printf("%.1f\n", shown);
                status = 0;
                break;
            }
            usleep(useconds_t(settle * 1e6));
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
            std::printf("%.1f %.1f\n", shown, percent);
            status = 0;
            break;
        }
        usleep(1000);
    }
    EndChild(pid);
    XCloseDisplay(display);
    return status;
}
