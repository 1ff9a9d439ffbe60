/*
 * Builds the page text and temporary files for one movie and ties their lifetime to a host object.
 * TFlashHost owns one TFlashHostData and forwards to it, and mValid decides whether Start does
 * anything. The constructor leaves mValid false on both of its paths, so Start returns before it
 * touches files or the window manager. Past that gate the order counts: CreateTempFiles fills the
 * paths that PageText then turns into addresses. The data's destructor deletes whatever files got
 * a path.
 */
#include "ui/flash_host.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <system_error>
#include <vector>

#include "base/debug.h"
#include "base/str.h"
#include "files/file.h"
#include "files/string_table.h"
#include "platform/platform.h"
#include "ui/window_manager.h"

// A const at namespace scope is internal by default; the extern declaration in the header is what
// gives this one external linkage.
char const* const kFlashBlankPage =
    "<html><body style=\"margin: 0px\" bgcolor='#000000'></body></html>";

namespace {

char const* const kStringSeparator = "@@~~@@~~";
char const* const kStringsSuffix = ".txt";
char const* const kEndPageSuffix = ".html";
// mkstemps replaces exactly these six characters.
char const* const kTempNameTemplate = "qzmovieXXXXXX";

// Replaces the first occurrence only.
void ReplaceFirst(std::string* text, std::string const& what, std::string const& with) {
    std::string::size_type at = text->find(what);
    // A placeholder that is absent leaves the text as it was.
    if (at != std::string::npos) {
        text->replace(at, what.size(), with);
    }
}

void RemoveFile(std::string* path) {
    // An empty path means that no file was made. Clearing it after the removal makes a second call
    // harmless.
    if (!path->empty()) {
        std::remove(path->c_str());
        path->clear();
    }
}

}  // namespace

std::string GetAssetsFolder() {
    // The platform makes the resource folder the working folder.
    std::error_code error;
    // The overload with an error code reports failure through it instead of throwing.
    std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) {
        return std::string();
    }
    return (folder / "assets").string() + "/";
}

FILE* GetTempFile(char const* suffix, std::string* path) {
    char const* folder = getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the file would land in the root folder.
    if (!folder || !*folder) {
        folder = "/tmp";
    }
    // With "/tmp" and ".txt" this gives "/tmp/qzmovieXXXXXX.txt".
    std::string name = std::string(folder) + "/" + kTempNameTemplate + suffix;
    // mkstemps writes the chosen name into its argument, so it needs a writable, terminated copy.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // The suffix length, 4 for ".txt", tells mkstemps where the six X characters end.
    int fd = mkstemps(buffer.data(), int(strlen(suffix)));
    // Once fdopen succeeds the stream owns the descriptor, and the caller's fclose closes both.
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        // The file exists but has no stream. No caller learns its name, so it is closed and
        // deleted here.
        if (fd >= 0) {
            close(fd);
            std::remove(buffer.data());
        }
        WriteDbg("unable to open tmp file %s", buffer.data());
        return nullptr;
    }
    *path = buffer.data();
    return file;
}

std::string AsFileURL(std::string const& path) {
    str url = str("file://") + str(path.c_str());
    url.replace(" ", "%20", str::kReplaceAll);
    url.replace("+", "%2B", str::kReplaceAll);
    return url.c_str();
}

std::string MovieStrings(TStringTable const& table) {
    std::list<str> keys;
    table.GetFlashStrings(keys);
    std::string out;
    // The key "FLASH_TITLE" with the text "Play" adds "TITLE@@~~@@~~Play@@~~@@~~". The comparison
    // with "flash" is case-sensitive, so upper-case keys go on to the length test. There a key of
    // six characters or fewer gets an empty name, which keeps substr within the key.
    for (str const& key : keys) {
        // "FLASH_" and a name: the movie knows it by the name.
        str name = strncmp(key.c_str(), "flash", 5) == 0 ? key
                   : key.length() > 6                  ? key.substr(6)
                                                       : str("");
        str text = table.GetString(key, "", "", "", "", "");
        out += name.c_str();
        out += kStringSeparator;
        out += text.c_str();
        out += kStringSeparator;
    }
    return out;
}

TFlashHostData::TFlashHostData(char const* movie)
    : mValid(false), mLoop(false), mTranslate(false), mAllowInput(false) {
    if (!movie || !TFile::Exists(movie)) {
        // Null is a permitted argument, but printing it through %s would be undefined, hence the
        // substitute text.
        WriteDbg("Movie %s not found", movie ? movie : "(null)");
        return;
    }
    // Nothing can show a Flash movie on this platform: the host stays invalid, the game
    // window stays as it is, and callers take their still-image path.
    WriteDbg("Movie %s not played: there is no movie player", movie);
}

TFlashHostData::~TFlashHostData() {
    // Drawing is suspended only by a Start that passed the mValid test, so an invalid host must
    // not resume it or clear the playing flag on another's behalf.
    if (mValid) {
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->SetDrawSuspended(false);
        }
        gbFlashPlaying = false;
    }
    // Runs for invalid hosts too; paths that were never filled are skipped.
    RemoveFile(&mWrapperPath);
    RemoveFile(&mStringsPath);
    RemoveFile(&mEndPagePath);
}

bool TFlashHostData::Start(bool loop, bool translate, bool allowInput) {
    if (!mValid) {
        return false;
    }
    mLoop = loop;
    mTranslate = translate;
    mAllowInput = allowInput;
    // Comes after mTranslate is set, which it reads, and before PageText, which needs the paths it
    // stores.
    CreateTempFiles();
    unsigned width = 0;
    unsigned height = 0;
    bool fullscreen = false;
    TPlatform::GetInstance()->GetDisplay(&width, &height, &fullscreen);
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->SetDrawSuspended(true);
    }
    // The page a player would load.
    mPage = PageText(width, height);
    return true;
}

void TFlashHostData::CreateTempFiles() {
    // The file is made even without translation, so the page has an address to pass on; it then
    // stays empty.
    if (FILE* file = GetTempFile(kStringsSuffix, &mStringsPath)) {
        TPlatform* platform = TPlatform::GetInstance();
        TStringTable* table = platform ? platform->GetStringTable() : nullptr;
        if (mTranslate && table) {
            std::string strings = MovieStrings(*table);
            // A short write is only logged: the file and its path are kept, and Start carries on.
            if (fwrite(strings.data(), 1, strings.size(), file) != strings.size()) {
                WriteDbg("Cannot write the movie strings to %s", mStringsPath.c_str());
            }
        }
        fclose(file);
    }
    // Independent of the strings file: either one can fail while the other is still made.
    if (FILE* file = GetTempFile(kEndPageSuffix, &mEndPagePath)) {
        std::string page = std::string(kFlashBlankPage) + "\n";
        if (fwrite(page.data(), 1, page.size(), file) != page.size()) {
            WriteDbg("Cannot write the movie end page to %s", mEndPagePath.c_str());
        }
        fclose(file);
    }
}

std::string TFlashHostData::PageText(unsigned width, unsigned height) const {
    // The address comes in last, so that one holding a placeholder's name is left alone.
    std::string head =
        "<html><body style=\"margin: 0px\" bgcolor='#000000'><object name=\"flash\" "
        "data=\"$filename\" border=\"0\" width=\"$width\" height=\"$height\" loop=\"$loop\" >";
    // The values put in before the address are digits or "true" and "false", so they cannot
    // introduce a new placeholder. A looping movie at 800 by 600 gets width="800" height="600"
    // loop="true".
    ReplaceFirst(&head, "$width", std::to_string(width));
    ReplaceFirst(&head, "$height", std::to_string(height));
    ReplaceFirst(&head, "$loop", mLoop ? "true" : "false");
    ReplaceFirst(&head, "$filename", AsFileURL(mWrapperPath));
    // Appended after the replacements, so a "$" in these addresses is never taken for a
    // placeholder.
    return head + "<PARAM NAME=\"flashvars\" VALUE=\"strings=" + AsFileURL(mStringsPath) +
           "&swf=" + mMovieAddress + "&endurl=" + AsFileURL(mEndPagePath) + "\">" +
           "</object></body></html>";
}

TFlashHost::TFlashHost(char const* movie)
    : mMovieName(strdup(movie ? movie : "")), mData(new TFlashHostData(movie)) {}

TFlashHost::~TFlashHost() {
    delete mData;
    // The name came from strdup, so it goes back through free, not delete.
    free(mMovieName);
}

bool TFlashHost::Start(bool loop, bool translate, bool allowInput) {
    return mData->Start(loop, translate, allowInput);
}

void TFlashHost::Stop() {
    // mValid stays set here; deleting the temporary files is left to the destructor.
    if (mData->mValid) {
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->SetDrawSuspended(false);
        }
    }
}

bool TFlashHost::IsPlaying() {
    // A valid host would ask its page for its address; no host is valid here.
    return mData->mValid;
}
