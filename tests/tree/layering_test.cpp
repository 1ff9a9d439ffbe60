// The tree's include rules, read from the sources: portable code (src/<area>/ and game/) names
// no SDL, OpenGL, GLU or X11 header and no header of a back-end folder (src/<area>/<backend>/),
// and a lower area of the engine never includes a higher one. Only the platform's back-end,
// which assembles the engine, includes areas above the platform. Only the HTTP client's
// back-end (src/net/curl/) includes a libcurl header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads the sources as text and judges their include lines without compiling them. CheckFile picks
// the include lines out of a stream and passes each target to CheckInclude, which returns the
// wording of the first rule broken or an empty string. Rank and IsArea give it the order and the
// names of the areas. One test feeds in made-up lines with known answers, the other walks the real
// folders.
char const* const kAreas[] = {"base", "graphics", "files", "lua", "net",
                              "particles", "platform", "sound", "ui"};
// Lowest first.
char const* const kOrder[] = {"base", "platform", "files", "net", "lua",
                              "graphics", "particles", "sound", "ui"};

// The place in kOrder, from 0 for base to 8 for ui, or -1 for an unknown name. kAreas and kOrder
// must hold the same names: an area missing from kOrder would rank below base, and including it
// would never count as a breach.
int Rank(std::string const& area) {
    for (int i = 0; i < int(std::size(kOrder)); ++i) {
        if (area == kOrder[i]) {
            return i;
        }
    }
    return -1;
}

bool IsArea(std::string const& name) {
    return std::find(std::begin(kAreas), std::end(kAreas), name) != std::end(kAreas);
}

// The breach of one include line of the source at path (relative to the project), or "".
std::string CheckInclude(std::string const& path, std::string const& target) {
    // rfind with position 0 can only match at the start, so this is a prefix test.
    bool game = path.rfind("game/", 0) == 0;
    std::vector<std::string> parts;
    for (auto const& part : fs::path(path)) {
        parts.push_back(part.string());
    }
    // src/graphics/gl/a.cpp has four parts and is back-end code, while src/graphics/a.cpp has
    // three and is portable. A game file is portable however deep it lies.
    bool backend = !game && parts.size() > 3;  // src/<area>/<backend>/file
    // Needs at least two parts in a path outside game/. Both callers pass paths that begin with a
    // folder.
    std::string area = game ? "game" : parts[1];

    // regex_match must cover the whole target, so SDL.h and SDL_syswm.h match but a project header
    // such as sound/sdl/sdl_sound_output.h does not.
    static std::regex const system(R"(^(SDL[^/]*\.h|SDL2/.*|GL/.*|GLES.*/.*|EGL/.*|X11/.*)$)");
    static std::regex const backendHeader(R"(^([a-z]+)/(gl|sdl|curl)/.*$)");
    static std::regex const transport(R"(^curl/.*$)");
    if (!backend && std::regex_match(target, system)) {
        return "includes the system graphics header <" + target + ">";
    }
    // The HTTP transport's headers belong to its back-end alone.
    if (std::regex_match(target, transport) && path.rfind("src/net/curl/", 0) != 0) {
        return "includes the transport header <" + target + ">";
    }
    // Back-end code may include back-end headers, those of other areas too, but the rank check
    // below still applies to it.
    if (!backend && std::regex_match(target, backendHeader)) {
        return "includes the back-end header \"" + target + "\"";
    }
    // Without a slash find returns npos, and substr then yields the whole name. The next condition
    // lets such headers pass.
    std::string targetArea = target.substr(0, target.find('/'));
    // No order applies to the game, which stands above the engine, to the platform's back-end, or
    // to targets outside the areas, such as cstring or embedded/lua/dump_table.lua.h.
    if (game || (backend && area == "platform") || target.find('/') == std::string::npos ||
        !IsArea(targetArea)) {
        return "";
    }
    // An equal rank passes, so an area may include itself. For example files (2) may not include
    // net (3), but net may include files.
    if (Rank(targetArea) > Rank(area)) {
        return "includes \"" + target + "\" of the higher area " + targetArea;
    }
    return "";
}

// Every breach in the file, as "path:line: what".
std::vector<std::string> CheckFile(std::string const& path, std::istream& in) {
    // Accepts quotes and angle brackets alike, and blanks around the hash sign. The anchor leaves
    // out an include behind a // comment, but one on its own line inside a block comment still
    // counts.
    static std::regex const include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<std::string> breaches;
    std::string line;
    // Counts every line from 1, not just the includes, so that the number reported matches an
    // editor's.
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (std::regex_search(line, match, include)) {
            std::string what = CheckInclude(path, match[1]);
            if (!what.empty()) {
                breaches.push_back(path + ":" + std::to_string(number) + ": " + what);
            }
        }
    }
    return breaches;
}

TEST(Layering, TheRulesCatchEachKindOfBreach) {
    struct Case {
        char const* path;
        char const* include;
        bool breach;
    } const cases[] = {
        {"src/graphics/renderer.cpp", "GL/gl.h", true},
        {"src/graphics/renderer.cpp", "SDL.h", true},
        {"src/ui/window.cpp", "SDL_syswm.h", true},
        {"src/ui/window.cpp", "X11/Xlib.h", true},
        {"src/graphics/texture.cpp", "graphics/gl/gl_display_handler.h", true},
        {"src/ui/window_script.cpp", "platform/sdl/platform_data.h", true},
        {"game/play/world.cpp", "sound/sdl/sdl_sound_output.h", true},
        {"game/play/world.cpp", "SDL.h", true},
        {"src/base/str.cpp", "files/file.h", true},
        {"src/graphics/renderer.cpp", "ui/window_manager.h", true},
        {"src/files/prefs.cpp", "graphics/texture.h", true},
        {"src/files/prefs.cpp", "net/simple_http.h", true},
        {"src/net/simple_http.cpp", "curl/curl.h", true},
        {"src/graphics/gl/gl_quirks.cpp", "curl/curl.h", true},
        {"game/online/hiscores.cpp", "net/curl/http_transfer.h", true},
        {"src/graphics/gl/gl_quirks.cpp", "GL/gl.h", false},
        {"src/graphics/gl/gl_texture_data.cpp", "graphics/gl/gl_texture_data.h", false},
        {"src/sound/sdl/sdl_sound_output.cpp", "SDL.h", false},
        {"src/platform/sdl/platform.cpp", "ui/window_manager.h", false},
        {"src/ui/window.cpp", "graphics/renderer.h", false},
        {"src/graphics/renderer.cpp", "graphics/screen_host.h", false},
        {"src/lua/script.cpp", "embedded/lua/dump_table.lua.h", false},
        {"src/platform/sdl/shell.cpp", "qz_version.h", false},
        {"game/play/world.cpp", "ui/window_manager.h", false},
        {"src/net/curl/http_transfer.cpp", "curl/curl.h", false},
        {"src/net/curl/http_transfer.cpp", "net/http_transfer.h", false},
        {"src/net/simple_http.cpp", "files/file.h", false},
        {"src/lua/script.cpp", "net/simple_http.h", false},
        {"game/online/hiscores.cpp", "net/simple_http.h", false},
        {"src/base/str.cpp", "cstring", false},
    };
    for (Case const& c : cases) {
        std::istringstream in(std::string("#include \"") + c.include + "\"\n");
        // CheckInclude stops at the first rule broken, so one line gives one breach at most.
        EXPECT_EQ(CheckFile(c.path, in).size(), c.breach ? 1u : 0u) << c.path << " " << c.include;
    }
    // An indented include with a blank after the hash sign, on the second line, tests the pattern
    // and the line number together.
    std::istringstream text("// comment\n  # include <GL/glu.h>\nint x;\n");
    std::vector<std::string> found = CheckFile("src/graphics/model.cpp", text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "src/graphics/model.cpp:2: includes the system graphics header <GL/glu.h>");
}

TEST(Layering, TheSourcesKeepTheRules) {
    fs::path root(QZ_SOURCE_DIR);
    std::vector<std::string> breaches;
    int files = 0;
    for (char const* top : {"src", "game"}) {
        for (auto const& entry : fs::recursive_directory_iterator(root / top)) {
            std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c")) {
                continue;
            }
            // Forward slashes are needed by the prefix tests and by the split into parts.
            std::string rel = fs::relative(entry.path(), root).generic_string();
            // The second part of the path must be an area. A file directly in src/ fails as well,
            // because its own name stands there. Such a file is reported and its includes are not
            // read.
            if (rel.rfind("src/", 0) == 0 && !IsArea(*std::next(fs::path(rel).begin()))) {
                breaches.push_back(rel + ": lies outside the engine's areas");
                continue;
            }
            std::ifstream in(entry.path());
            std::vector<std::string> found = CheckFile(rel, in);
            breaches.insert(breaches.end(), found.begin(), found.end());
            ++files;
        }
    }
    // A walk that reads hardly any files would find no breaches and pass, so a minimum is
    // required.
    EXPECT_GT(files, 100);
    for (std::string const& breach : breaches) {
        // Each breach is a failure of its own, so one run lists them all.
        ADD_FAILURE() << breach;
    }
}

}  // namespace
