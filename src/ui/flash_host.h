// The movie window's host: the engine's handle on one Flash movie that scripts start, poll and
// stop. A movie is played through a small wrapper movie inside a web page that the host writes
// out, and its end is seen when the page's address becomes the end page.
//
// Provides: the host's interface (construct, Start, IsPlaying, Stop, destroy), the temporary
//   files of a movie (the strings handed to it and the end page) made with mkstemps in the
//   temporary folder, their file addresses and the text of the page.
// Leaves out: the player. There is no Flash player or web view on this platform, so a host is
//   never valid: Start returns false and callers go on as after a movie that ended. The
//   wrapper movie, which only a player could run, is not written.
#pragma once

#include <cstdio>
#include <string>

class TStringTable;

// One movie's state; every operation does nothing while it is not valid.
class TFlashHostData {
public:
    // Valid when the movie exists and a player is there to show it.
    explicit TFlashHostData(char const* movie);
    // Deletes the temporary files that were made.
    ~TFlashHostData();
    TFlashHostData(TFlashHostData const&) = delete;
    TFlashHostData& operator=(TFlashHostData const&) = delete;

    bool Start(bool loop, bool translate, bool allowInput);
    // The strings file (empty unless translating) and the end page; a file that cannot be
    // made keeps an empty path.
    void CreateTempFiles();
    // The page that plays the movie at the display's size.
    std::string PageText(unsigned width, unsigned height) const;

    bool mValid;
    bool mLoop;
    bool mTranslate;
    bool mAllowInput;  // kept, never consulted
    std::string mMovieAddress;
    std::string mWrapperPath;
    std::string mStringsPath;
    std::string mEndPagePath;
    std::string mPage;
};

class TFlashHost {
public:
    // Takes the movie's logical name.
    explicit TFlashHost(char const* movie);
    ~TFlashHost();
    TFlashHost(TFlashHost const&) = delete;
    TFlashHost& operator=(TFlashHost const&) = delete;

    // False when the movie cannot be shown.
    bool Start(bool loop, bool translate, bool allowInput);
    // Lets the window manager draw again; the caller deletes the host afterwards.
    void Stop();
    // False once the movie has reached its end page, and for a host that is not valid.
    bool IsPlaying();

    char* mMovieName;
    TFlashHostData* mData;
};

// The page of an empty black screen; the end page holds it followed by a line feed.
extern char const* const kFlashBlankPage;

// The asset folder's path with a final "/"; empty when the working folder cannot be read.
std::string GetAssetsFolder();
// A new file in the temporary folder whose name ends in the suffix, open for writing. On
// success the path is stored; on failure a debug line names it, the path is left unchanged
// and the result is null.
FILE* GetTempFile(char const* suffix, std::string* path);
// "file://" and the path, with blanks as "%20" and then "+" as "%2B"; nothing else escaped.
std::string AsFileURL(std::string const& path);
// The contents of the strings file: each movie text of the table as its name and text, each
// followed by "@@~~@@~~". A key "FLASH_" + name is handed over as the name, a key that begins
// with "flash" under its whole name.
std::string MovieStrings(TStringTable const& table);
