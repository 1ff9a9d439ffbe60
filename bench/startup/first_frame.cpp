// Times a program from its launch to its first picture: starts the command given after its
// options, finds the program's top-level window on the X display by its _NET_WM_PID, and polls
// the window's pixels every millisecond until some pixel of its middle band is not black. It
// prints the milliseconds from launch to that poll, then ends the program (SIGTERM, and SIGKILL
// when it is still there two seconds later).
//
//   startup_first_frame [--timeout SECONDS] COMMAND [ARGUMENTS...]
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

}  // namespace

int main(int argc, char** argv) {
    double timeout = 30;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--timeout") == 0) {
        timeout = std::atof(argv[2]);
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--timeout SECONDS] COMMAND [ARGUMENTS...]\n", argv[0]);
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
            std::printf("%.1f\n", Now() - start);
            status = 0;
            break;
        }
        usleep(1000);
    }
    EndChild(pid);
    XCloseDisplay(display);
    return status;
}
