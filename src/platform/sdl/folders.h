// Where the program's files live on Linux.
// Provides: the user, common and desktop folders after the XDG base directories, the
//   resource folder (the one holding "assets") and the executable's own path.
// Leaves out: a machine-wide folder writable by every user. The common folder lies beside
//   the user folder in the user's own data folder, and no folder is made world-writable.
#pragma once

#include <string>

struct TUserFolders {
    std::string user;     // ${XDG_DATA_HOME:-~/.local/share}/<name>, created 0755
    std::string common;   // ${XDG_DATA_HOME:-~/.local/share}/Korvanith/<name>, created 0755
    std::string desktop;  // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop; never created
};

// The folders for the program called name; each is empty when it cannot be found or made.
TUserFolders FindUserFolders(char const* name);

// The folder holding the "assets" folder: the executable's folder or one of its two parents
// (a build tree), else the installed data folder; empty when there is none.
std::string FindResourceFolder(std::string const& executable, std::string const& installedDataDir);

// The running executable, from /proc/self/exe; empty when it cannot be read.
std::string ExecutablePath();
