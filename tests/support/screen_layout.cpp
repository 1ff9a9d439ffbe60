/*
 * Finds where a screen script puts its named windows, measures how much of each a screenshot
 * shows, and runs a program as a child process. TScriptLayout runs the script in its own Lua state
 * and turns the tables left there into TPlace values. TScreenPlaces::Load keeps these under script
 * and window name, and Shows and Lacks hand them to Shown with a screenshot. Run has to come
 * before Find, because it defines the Lua function that Find calls. TProcess stands apart: its pid
 * is positive only while a child is still to be reaped.
 */
#include "support/screen_layout.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "lua/lua_compat.h"

extern char** environ;

namespace qztest {

namespace {

constexpr int kWaitPollMs = 50;

// The __index fallback answers only for globals that nothing has set, so the functions defined
// here and whatever a script assigns take precedence. require marks a name as loaded before
// running it, so two scripts that require each other do not recurse. FindWindow searches depth
// first in the order the dialogs were made, and the first match wins when a name occurs twice.
// Offsets add up: a child at x 20 in a dialog at x 100 stands at 120. A window with graphics takes
// its size from its child named "label", when it has one.
char const kBareEngine[] = R"lua(
gDialogs = {}
-- What DisplayDialog hands a dialog's script: nothing asked for.
gDialogTable = {}
-- The window script's queue of commands to run in its wait.
gCommandQueue = {}
function MakeDialog(t) table.insert(gDialogs, t) return t end
local loaded = {}
function require(name)
    if not loaded[name] then
        loaded[name] = true
        dofile(gAssets .. "/" .. name)
    end
end
setmetatable(_G, { __index = function(_, name)
    if string.sub(name, 1, 1) == "k" then return 0 end
    return function(first) if first == nil then return 0 end return first end
end })

-- The named window's place on the frame (the sum of its parents'), its size and images.
function FindWindow(name)
    local function walk(t, x, y)
        x = x + (tonumber(rawget(t, "x")) or 0)
        y = y + (tonumber(rawget(t, "y")) or 0)
        if rawget(t, "name") == name then return x, y, t end
        for _, child in ipairs(t) do
            if type(child) == "table" then
                local cx, cy, found = walk(child, x, y)
                if found then return cx, cy, found end
            end
        end
    end
    for _, dialog in ipairs(gDialogs) do
        local x, y, t = walk(dialog, 0, 0)
        if t then
            local w, h, images = t.w or 0, t.h or 0, { t.image }
            if t.graphics then
                images = t.graphics
                for _, child in ipairs(t) do
                    if type(child) == "table" and child.name == "label" then
                        w, h = child.w, child.h
                    end
                end
            end
            return x, y, w, h, images
        end
    end
end
)lua";

}  // namespace

std::string Source(std::string const& name) { return std::string(QZ_SOURCE_DIR) + "/" + name; }

TScriptLayout::TScriptLayout() : L(luaL_newstate()) { luaL_openlibs(L); }
TScriptLayout::~TScriptLayout() { lua_close(L); }

// Runs the engine's stand-in and the script (a path below the assets); the error when
// either fails.
std::string TScriptLayout::Run(std::string const& script) {
    lua_pushstring(L, Source("assets").c_str());
    lua_setglobal(L, "gAssets");
    std::string path = Source("assets/" + script);
    if (luaL_dostring(L, kBareEngine) != 0 || luaL_dofile(L, path.c_str()) != 0) {
        // Either failure leaves its message on top of the stack. It is copied before the pop,
        // since Lua owns the characters.
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    return "";
}

// The window of that name; its name is empty when the script has none.
TPlace TScriptLayout::Find(std::string const& name) {
    TPlace place;
    // Results are addressed from this mark, and lua_settop drops them at the end, be they five
    // values or one error message.
    int const top = lua_gettop(L);
    lua_getglobal(L, "FindWindow");
    lua_pushstring(L, name.c_str());
    // Lua pads missing results with nil, so an unknown window fails the number test and the name
    // stays empty.
    if (lua_pcall(L, 1, 5, 0) == 0 && lua_isnumber(L, top + 1)) {
        place.name = name;
        place.x = int(lua_tonumber(L, top + 1));
        place.y = int(lua_tonumber(L, top + 2));
        place.w = int(lua_tonumber(L, top + 3));
        place.h = int(lua_tonumber(L, top + 4));
        // The list ends at the first entry that is missing or no string.
        for (int i = 1; lua_istable(L, top + 5); ++i) {
            lua_rawgeti(L, top + 5, i);
            char const* image = lua_tostring(L, -1);
            std::string file = image ? image : "";
            lua_pop(L, 1);
            if (file.empty()) {
                break;
            }
            TPicture look;
            if (!look.Read(Source("assets/" + file))) {
                // An unreadable image makes the window count as not found, and Load then reports
                // it as missing.
                place.name.clear();
                break;
            }
            place.looks.push_back(look);
        }
        // A bitmap's size is its image's.
        if (place.w == 0 && !place.looks.empty()) {
            place.w = place.looks[0].Width();
            place.h = place.looks[0].Height();
        }
    }
    lua_settop(L, top);
    return place;
}

// Samples a grid over each image. Pixels that are not opaque, lie off the screenshot or are
// refused by the predicate count neither as samples nor as matches. A 30 x 30 opaque image gives
// 10 x 10 samples; with 60 of them matching the result is 0.6, which passes kShown. The predicate
// gets coordinates within the image, not on the screen.
double Shown(TPicture const& shot, TPlace const& place,
             std::function<bool(int, int)> const& sampled) {
    double best = 0;
    for (TPicture const& look : place.looks) {
        int samples = 0;
        int matches = 0;
        for (int y = 0; y < std::min(place.h, look.Height()); y += kSampleStep) {
            for (int x = 0; x < std::min(place.w, look.Width()); x += kSampleStep) {
                int sx = place.x + x;
                int sy = place.y + y;
                if (look.Alpha(x, y) < 255 || sx < 0 || sy < 0 || sx >= shot.Width() ||
                    sy >= shot.Height() || (sampled && !sampled(x, y))) {
                    continue;
                }
                ++samples;
                matches += Near(shot.At(sx, sy), look.At(x, y)) ? 1 : 0;
            }
        }
        // Without samples there is no ratio to take. If no image has one the result is 0, which
        // Lacks reads as absent.
        if (samples > 0) {
            best = std::max(best, double(matches) / samples);
        }
    }
    return best;
}

// The same, for the pixels in which the window's first image differs from what another
// window's first image has at that spot of the screen (what lies under it, or what may stand
// in its place): what tells the two apart.
double ShownOver(TPicture const& shot, TPlace const& place, TPlace const& other) {
    // Both places need at least one image; neither list is checked.
    TPicture const& mine = place.looks[0];
    TPicture const& theirs = other.looks[0];
    // Cut to one image, so that the points given to the predicate belong to the same image as
    // mine.
    TPlace first = place;
    first.looks.resize(1);
    return Shown(shot, first, [&](int x, int y) {
        // Converts the point to the other image: with place.x 100 and other.x 90, x 5 becomes ox
        // 15. The tolerance of 40 is wider than the 8 used on the screenshot, so a screen pixel
        // that matches mine is at least 33 away from theirs in some channel.
        int ox = place.x + x - other.x;
        int oy = place.y + y - other.y;
        return ox < 0 || oy < 0 || ox >= theirs.Width() || oy >= theirs.Height() ||
               theirs.Alpha(ox, oy) < 255 || !Near(mine.At(x, y), theirs.At(ox, oy), 40);
    });
}

// Stops at the first error; windows added before it stay in the map.
std::string TScreenPlaces::Load(std::string const& script,
                                std::vector<char const*> const& names) {
    std::string const file = "scripts/" + script + ".lua";
    TScriptLayout layout;
    std::string error = layout.Run(file);
    if (!error.empty()) {
        return file + ": " + error;
    }
    for (char const* name : names) {
        TPlace place = layout.Find(name);
        if (place.name != name) {
            return "no window " + std::string(name) + " in " + file;
        }
        // A place without a size would give Shown nothing to sample, and Lacks would hold for any
        // screenshot.
        if (place.w * place.h <= 0) {
            return "the window " + std::string(name) + " of " + file + " has no size";
        }
        Add(script, place);
    }
    return "";
}

// The key is built before the move empties the name. A place with the same key is replaced.
void TScreenPlaces::Add(std::string const& script, TPlace place) {
    std::string key = script + ":" + place.name;
    mPlaces[key] = std::move(place);
}

// Throws std::out_of_range for a place that was neither loaded nor added.
TPlace const& TScreenPlaces::At(std::string const& script, std::string const& name) const {
    return mPlaces.at(script + ":" + name);
}

bool TScreenPlaces::Shows(TPicture const& shot, std::string const& script,
                          std::string const& name) const {
    return Shown(shot, At(script, name)) >= kShown;
}

// Not the opposite of Shows: at 0.3 both are false.
bool TScreenPlaces::Lacks(TPicture const& shot, std::string const& script,
                          std::string const& name) const {
    return Shown(shot, At(script, name)) < kAbsent;
}

// An earlier child must be reaped first, by WaitForExit or Kill, since its pid is overwritten
// here.
bool TProcess::Start(std::string const& program, std::vector<std::string> const& own,
                     std::vector<std::string> args, std::string const& outputFile, int linkFd) {
    std::vector<std::string> env = own;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (std::string const& mine : own) {
            // Compares up to and including the "=": "DISPLAY=:5" replaces "DISPLAY=:0" but leaves
            // "DISPLAYX=1" alone. Entries in own therefore need an "=".
            replaced |= entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
        }
        if (!replaced) {
            env.push_back(entry);
        }
    }
    // The pointers lead into the strings of env, which must not grow from here on; the same holds
    // for args below.
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in order, so standard output already leads to the file when it is copied.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (linkFd >= 0) {
        // dup2 clears close-on-exec on the copy.
        posix_spawn_file_actions_adddup2(&actions, linkFd, 3);
    }
    // posix_spawn does not search PATH, so program has to be a path.
    int rc = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        mPid = -1;
    }
    return mPid > 0;
}

// Looks at once and then after each pause: a timeout of 100 looks at 0, 50 and 100 ms. A child
// ended by a signal gives 128 plus its number, so SIGKILL gives 137. After a timeout the child
// runs on and can be waited for again.
int TProcess::WaitForExit(int timeoutMs) {
    for (int waited = 0; mPid > 0 && waited <= timeoutMs; waited += kWaitPollMs) {
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            // The pid may be reused once reaped, so Kill must not signal it any more.
            mPid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        SleepMs(kWaitPollMs);
    }
    return -1;
}

void TProcess::Kill() {
    if (mPid > 0) {
        kill(mPid, SIGKILL);
        // Reaps the child so that no zombie stays behind; a second Kill does nothing.
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
}

}  // namespace qztest
