/*
 * Formats one line of text per event and writes it to the file the configuration names, or to
 * none. The constructor decides once whether a file is opened. LogEvent then writes each line and
 * marks the logger unflushed, and FlushLines pushes the lines out only when something was written
 * since the last flush.
 */
#include "play/event_logger.h"

#include <cstring>

#include "base/debug.h"
#include "platform/platform.h"
#include "profile/settings.h"

char const* const TEventLogger::kEventLogKey = "eventlog";

TEventLogger* TEventLogger::sInstance = nullptr;

namespace {

char const kUserPrefix[] = "user:";

}  // namespace

TEventLogger* TEventLogger::Create(int) {
    Free();
    sInstance = new TEventLogger();
    return sInstance;
}

void TEventLogger::Free() {
    delete sInstance;
    sInstance = nullptr;
}

TEventLogger::TEventLogger() : mReplayMode(false) {
    str name = TPlatform::GetConfig(kEventLogKey, "");
    if (name.length() == 0) {
        return;
    }
    // Only the player's own folder: a configuration value never writes into the game's files.
    if (strncmp(name.c_str(), kUserPrefix, sizeof(kUserPrefix) - 1) != 0 ||
        name.length() == sizeof(kUserPrefix) - 1) {
        WriteDbg("Event log: \"%s\" is not a file in the user's folder (\"user:...\"), "
                 "nothing is logged",
                 name.c_str());
        return;
    }
    if (!Open(name, kFileWriteText)) {
        WriteDbg("Event log: %s cannot be opened for writing, nothing is logged", name.c_str());
    }
}

TEventLogger::~TEventLogger() { Close(); }

void TEventLogger::LogEvent(str text) {
    unsigned now = gSettings ? gSettings->mGameClock.GetTime() : 0;
    str line = str::getFormatted("%s%d: ", mReplayMode ? "\t" : "", static_cast<int>(now));
    // Appended after the formatting, so a percent sign in the text stays as it is.
    line += text;
    line += '\n';
    Write(line.c_str(), line.length());
    mUnflushed = true;
}

void TEventLogger::FlushLines() {
    if (mUnflushed) {
        mUnflushed = false;
        Flush();
    }
}

void TEventLogger::SetReplayMode(bool on) {
    if (on == mReplayMode) {
        return;
    }
    // Both marker lines are logged while the flag is on, so "Begin Replay" and "End Replay" carry
    // the tab like the lines between them.
    if (on) {
        mReplayMode = true;
        LogEvent("Begin Replay");
    } else {
        LogEvent("End Replay");
        mReplayMode = false;
    }
}
