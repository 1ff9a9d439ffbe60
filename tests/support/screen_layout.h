// What the tests that run the real program learn from the demo's screen scripts: where each
// named window stands on the 800 x 600 frame and what it looks like, read by running the
// script in a bare Lua state whose window constructors hand back their tables; and how much
// of a window a screenshot shows. Also the real program started as a process of its own.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/screen_tools.h"

struct lua_State;

namespace qztest {

// Every third pixel of an image is compared.
constexpr int kSampleStep = 3;
// The part of an image's sampled pixels that must show for it to count as shown, and the part
// below which it counts as absent. A shown image is partly covered by what is drawn on it.
constexpr double kShown = 0.5;
constexpr double kAbsent = 0.2;

// A path below the source folder.
std::string Source(std::string const& name);

// A window of a demo script as it stands on the 800 x 600 frame: its place, its size (a
// button's face, a bitmap's image) and the images it may show (a button's states).
struct TPlace {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<TPicture> looks;
    int CentreX() const { return x + w / 2; }
    int CentreY() const { return y + h / 2; }
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Runs a screen script in a Lua state of its own with only Lua's libraries: MakeDialog keeps
// the tables it is given, the constructors (Button, Text, Bitmap, ...) and every other
// function of the engine return their first argument (0 without one), and the engine's
// constants ("k..." names the scripts do not set) are 0.
class TScriptLayout {
public:
    TScriptLayout();
    ~TScriptLayout();
    TScriptLayout(TScriptLayout const&) = delete;
    TScriptLayout& operator=(TScriptLayout const&) = delete;

    // Runs the engine's stand-in and the script (a path below the assets); the error when
    // either fails.
    std::string Run(std::string const& script);
    // The window of that name; its name is empty when the script has none.
    TPlace Find(std::string const& name);

private:
    lua_State* L;
};

// The named windows of some screen scripts, found by the script's short name ("title" for
// "scripts/title.lua") and the window's name.
class TScreenPlaces {
public:
    // Reads the windows of those names from the script; the error when the script fails or
    // lacks one of them or gives one no size.
    std::string Load(std::string const& script, std::vector<char const*> const& names);
    // A place of the script's screen that the script does not name (the game puts it there).
    void Add(std::string const& script, TPlace place);
    TPlace const& At(std::string const& script, std::string const& name) const;
    bool Shows(TPicture const& shot, std::string const& script, std::string const& name) const;
    bool Lacks(TPicture const& shot, std::string const& script, std::string const& name) const;

private:
    std::map<std::string, TPlace> mPlaces;
};

// The part of the window's sampled opaque pixels that the screenshot shows as one of its
// images has them (the best image); points that the predicate leaves out are not sampled.
double Shown(TPicture const& shot, TPlace const& place,
             std::function<bool(int, int)> const& sampled = nullptr);

// The same, for the pixels in which the window's first image differs from what another
// window's first image has at that spot of the screen (what lies under it, or what may stand
// in its place): what tells the two apart.
double ShownOver(TPicture const& shot, TPlace const& place, TPlace const& other);

// A program started with its output (standard output and error) in a file.
class TProcess {
public:
    // env entries ("NAME=value") replace the test's own of the same names; linkFd, when not
    // -1, becomes the program's descriptor 3.
    bool Start(std::string const& program, std::vector<std::string> const& env,
               std::vector<std::string> args, std::string const& outputFile, int linkFd = -1);
    // The exit status once the program ended on its own within the time, else -1.
    int WaitForExit(int timeoutMs);
    void Kill();
    pid_t Pid() const { return mPid; }
    ~TProcess() { Kill(); }

private:
    pid_t mPid = -1;
};

}  // namespace qztest
