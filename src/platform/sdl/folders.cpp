/*
 * Works out where the program keeps its files from environment variables, the password database
 * and checks on the disk. FindUserFolders settles the home folder first, derives the data and
 * configuration bases from it, makes the program's folders under the data base and merely looks up
 * the desktop. FindResourceFolder creates nothing: it climbs from an executable path given by the
 * caller, which ExecutablePath can supply. Failure comes back as an empty string, so a path has to
 * be tested before use. No state is kept between calls.
 */
#include "platform/sdl/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/debug.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCommonFolderName[] = "Korvanith";
// Folders of the program; the process's file-creation mask may only narrow these.
constexpr mode_t kProgramFolderMode = 0755;
// Missing XDG base folders are made private, as the XDG base directory rules ask.
constexpr mode_t kBaseFolderMode = 0700;
// The build tree puts the executable one or two levels below the folder holding "assets".
constexpr int kResourceParentLevels = 2;

// An XDG variable counts only when it holds an absolute path; trailing slashes are dropped.
std::string AbsoluteEnv(char const* name) {
    char const* value = getenv(name);
    if (!value || value[0] != '/') {
        return std::string();
    }
    std::string path = value;
    // Stopping at one character keeps the root: "/data//" becomes "/data", but "//" becomes "/"
    // and not an empty string, which would count as unset.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string HomeFolder() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the fixed size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    // A user without an entry also returns 0, with found left null, so both are tested. pw_dir
    // points into buffer and is copied into the returned string before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return std::string();
}

// fallback is appended as it stands, so it must begin with a slash. The result is empty only when
// neither the variable nor home is usable.
std::string BaseFolder(char const* variable, std::string const& home, char const* fallback) {
    std::string folder = AbsoluteEnv(variable);
    if (folder.empty() && !home.empty()) {
        folder = home + fallback;
    }
    return folder;
}

// Follows symbolic links, so a link to a folder counts. The error_code form turns a missing or
// unreadable path into false instead of an exception.
bool IsFolder(std::string const& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// What occupies a path that is not a folder, for the line that says why none was made there.
std::string WhatStandsAt(std::string const& path) {
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and fail on a dangling one. An empty
    // result makes MakeFolder fall back on the system's error text.
    if (lstat(path.c_str(), &info) != 0) {
        return std::string();
    }
    if (S_ISLNK(info.st_mode)) {
        return "a symbolic link that leads to no folder stands there";
    }
    if (S_ISREG(info.st_mode)) {
        return "a regular file stands there";
    }
    return "something other than a folder stands there";
}

char const kNothingSaved[] = "nothing will be saved this run";
char const kNothingShared[] = "nothing will be shared with the other games this run";

// Makes one folder; an existing folder is kept as it is. loss says what the player goes without.
bool MakeFolder(std::string const& path, mode_t mode, char const* loss) {
    // Creating first and checking afterwards leaves no gap in which another process could make the
    // folder and cause a false failure.
    if (mkdir(path.c_str(), mode) == 0) {
        return true;
    }
    // Saved at once, because the calls below may overwrite errno.
    int error = errno;
    if (error == EEXIST && IsFolder(path)) {
        return true;
    }
    std::string why = error == EEXIST ? WhatStandsAt(path) : std::string();
    if (why.empty()) {
        why = strerror(error);
    }
    WriteDbg("Folder %s could not be created: %s; %s", path.c_str(), why.c_str(), loss);
    return false;
}

// Makes the folder and any missing folders above it.
bool MakeFolderPath(std::string const& path, mode_t mode, char const* loss) {
    if (IsFolder(path)) {
        return true;
    }
    fs::path parent = fs::path(path).parent_path();
    // The root is its own parent, so the comparison ends the recursion there. With only /home/a
    // present, /home/a/.local/share makes .local, then share; the first failure stops the rest.
    if (!parent.empty() && parent != fs::path(path) &&
        !MakeFolderPath(parent.string(), mode, loss)) {
        return false;
    }
    return MakeFolder(path, mode, loss);
}

// The program name becomes a folder name: it must stay one level deep.
bool IsSafeFolderName(char const* name) {
    return name && name[0] && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
           !strchr(name, '/');
}

// XDG_DESKTOP_DIR from user-dirs.dirs: "$HOME/relative" or "/absolute", in double quotes.
std::string DesktopFromUserDirs(std::string const& configHome, std::string const& home) {
    std::ifstream file(configHome + "/user-dirs.dirs");
    std::string line;
    std::string const key = "XDG_DESKTOP_DIR=";
    std::string desktop;
    while (std::getline(file, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        std::string value = line.substr(start + key.size());
        size_t open = value.find('"');
        size_t close = value.rfind('"');
        // A lone quote is found at the same index from both ends and the line is skipped.
        if (open == std::string::npos || close <= open) {
            continue;
        }
        value = value.substr(open + 1, close - open - 1);
        // The sixth character keeps a longer name such as $HOMEDIR from matching. With home
        // /home/a, "$HOME/Desk" becomes /home/a/Desk. Reading continues, so the last usable line
        // wins.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            desktop = home.empty() ? std::string() : home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            desktop = value;
        }
    }
    return desktop;
}

}  // namespace

TUserFolders FindUserFolders(char const* name) {
    TUserFolders folders;
    if (!IsSafeFolderName(name)) {
        WriteDbg("No user folders for the program name \"%s\"", name ? name : "");
        return folders;
    }
    std::string home = HomeFolder();
    std::string dataHome = BaseFolder("XDG_DATA_HOME", home, "/.local/share");
    if (dataHome.empty()) {
        WriteDbg("No data folder for the user folders: HOME and XDG_DATA_HOME are unset");
    } else if (MakeFolderPath(dataHome, kBaseFolderMode, kNothingSaved)) {
        std::string user = dataHome + "/" + name;
        if (MakeFolder(user, kProgramFolderMode, kNothingSaved)) {
            folders.user = user;
        }
        std::string vendor = dataHome + "/" + kCommonFolderName;
        std::string common = vendor + "/" + name;
        // MakeFolder makes a single level, so the outer folder must come first. A failure here
        // leaves folders.user as set.
        if (MakeFolder(vendor, kProgramFolderMode, kNothingShared) &&
            MakeFolder(common, kProgramFolderMode, kNothingShared)) {
            folders.common = common;
        }
    }

    std::string configHome = BaseFolder("XDG_CONFIG_HOME", home, "/.config");
    std::string desktop =
        configHome.empty() ? std::string() : DesktopFromUserDirs(configHome, home);
    // Applies only when no desktop was configured; a configured path that is no folder leaves the
    // result empty.
    if (desktop.empty() && !home.empty()) {
        desktop = home + "/Desktop";
    }
    if (!desktop.empty() && IsFolder(desktop)) {
        folders.desktop = desktop;
    }
    return folders;
}

std::string FindResourceFolder(std::string const& executable, std::string const& installedDataDir) {
    if (!executable.empty()) {
        fs::path folder = fs::path(executable).parent_path();
        // For /b/out/bin/app this tries /b/out/bin, /b/out and /b. A bare file name has an empty
        // parent and skips the loop.
        for (int level = 0; level <= kResourceParentLevels && !folder.empty(); ++level) {
            if (IsFolder((folder / "assets").string())) {
                return folder.string();
            }
            if (folder == folder.parent_path()) {
                break;
            }
            folder = folder.parent_path();
        }
    }
    if (!installedDataDir.empty() && IsFolder(installedDataDir + "/assets")) {
        return installedDataDir;
    }
    return std::string();
}

std::string ExecutablePath() {
    std::error_code error;
    // The kernel's link does not depend on the working directory or on how the program was
    // started.
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}
