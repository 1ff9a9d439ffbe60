// The application shell on Linux: KorvanithExec brings the platform up, runs the game's main
// function and tears the platform down.
// Provides: the resource folder (the one holding "assets": beside the executable in a build
//   tree, else the installed data folder) as the working folder; the XDG user, common and
//   desktop folders; the command line and the "--cheat" switch; the Unicode text-input
//   switches; the preload workers and the OpenGL driver loaded ahead of the window; the sound
//   manager; the catch-all that reports "Unhandled exception".
// Leaves out: an application event loop with a start timer (the game's main function is called
//   directly, and its own loop pumps the events); menus and an interface file (there are
//   none); the display rebuild and the system cursor at start, which come with the display.
#include <cstdio>
#include <string>

#include "base/debug.h"
#include "files/preload_workers.h"
#include "graphics/renderer.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/command_line.h"
#include "platform/sdl/display_window.h"
#include "platform/sdl/event_translator.h"
#include "platform/sdl/folders.h"
#include "platform/sdl/platform_data.h"
#include "qz_version.h"

namespace {

char const* const kCheatCode = "cheatcode";
char const* const kHarlombUnicode = "HarlombUnicode";
// Enough for the title's pictures, sounds and music to decode side by side.
constexpr unsigned int kPreloadWorkers = 4;

TPlatformFolders FindFolders() {
    TPlatformFolders folders;
    std::string executable = ExecutablePath();
    folders.mResource = FindResourceFolder(executable, QZ_INSTALLED_DATA_DIR);
    if (folders.mResource.empty()) {
        WriteDbg("No assets beside %s or in %s", executable.c_str(), QZ_INSTALLED_DATA_DIR);
    }
    TUserFolders user = FindUserFolders(QZ_PROJECT_NAME);
    folders.mUser = user.user;
    folders.mCommon = user.common;
    folders.mDesktop = user.desktop;
    return folders;
}

}  // namespace

void KorvanithExec(int argc, char** argv, void (*main)(TPlatform*, char const*), bool) {
    TPlatform* platform = nullptr;
    try {
        // The workers first: no thread starts while the driver's libraries load.
        TPreloadWorkers::Start(kPreloadWorkers);
        // The driver's libraries take longer to load than SDL's video takes to start.
        TDisplayWindow::StartDriverAhead();
        TDisplayWindow::StartVideoAhead();
        TPlatformData* data = new TPlatformData(FindFolders(), nullptr);
        platform = new TPlatform(data);
        TRenderer::GetInstance();
        data->mMainFunc = main;

        data->mCommandLine = JoinCommandLine(argc, argv);
        str cheat;
        if (FindCheatCode(argc, argv, &cheat)) {
            TPlatform::SetConfig(kCheatCode, cheat);
        }

        gbHarlombUnicode = TPlatform::GetConfig(kHarlombUnicode, "").length() > 0;
        gbQZUnicode = TPlatform::GetConfig(TPlatform::kUTF8Mode, "").to_int() != 0;

        platform->CreateApplicationWindow();
        platform->InitSound();

        if (data->mMainFunc) {
            data->mMainFunc(TPlatform::GetInstance(), data->mCommandLine.c_str());
        }
        TPlatform* done = platform;
        platform = nullptr;
        delete done;
    } catch (...) {
        fputs("Unhandled exception\n", stderr);
        // Still tear down, so that a full-screen display mode and the devices are given back.
        delete platform;
    }
    TDisplayWindow::StopVideoAhead();
    TPreloadWorkers::Stop();
}
