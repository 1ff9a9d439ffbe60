// The GPU work-arounds chosen by exact renderer names, and the driver's identity. Both names are of Mac drivers; on this
// platform the system version stands in from uname (in the 0xMMmb form of the Mac's, major
// as two decimal digits, then minor and bug-fix), and neither work-around is ever taken.
#include <GL/gl.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/qz_mini_vec_draw.h"

namespace {

char const kRadeonHD2400[] = "ATI Radeon HD 2400 XT OpenGL Engine";
char const kGeForce8600M[] = "NVIDIA GeForce 8600M GT OpenGL Engine";
// The version taken when the system's cannot be read, and the one the fill fault is tied to.
const unsigned kUnknownVersion = 0x1040;
const unsigned kFillFaultVersion = 0x1040;

bool RendererIs(char const* name) {
    char const* renderer = reinterpret_cast<char const*>(glGetString(GL_RENDERER));
    return renderer && std::strcmp(renderer, name) == 0;
}

unsigned SystemVersion() {
    utsname names;
    unsigned major = 0, minor = 0, fix = 0;
    if (uname(&names) != 0 || std::sscanf(names.release, "%u.%u.%u", &major, &minor, &fix) < 2)
        return kUnknownVersion;
    major = std::min(major, 99u);
    return (major / 10) << 12 | (major % 10) << 8 | std::min(minor, 9u) << 4 | std::min(fix, 9u);
}

}  // namespace

std::string GLDriverIdentity() {
    std::string identity;
    for (GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
        char const* text = reinterpret_cast<char const*>(glGetString(name));
        std::string line = text ? text : "";
        std::replace_if(line.begin(), line.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
        identity += line + "\n";
    }
    return identity;
}

bool IsMacATIRadeonHD2400() {
    static bool const sAnswer = RendererIs(kRadeonHD2400);
    return sAnswer;
}

bool FillRectIsBuggy() {
    static bool const sAnswer =
        (SystemVersion() & ~0xFu) == kFillFaultVersion && RendererIs(kGeForce8600M);
    return sAnswer;
}
