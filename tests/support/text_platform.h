// A real platform over scratch folders for the tests of text: its font cache serves the
// layout and, once added, its glyph rasteriser serves drawing. The working folder and the
// file layer's folders are put back when it goes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

class TPlatform;
class TPlatformData;
class TQzMiniVecDraw;

namespace qztest {

class TTextPlatform {
public:
    using Files = std::vector<std::pair<std::string, std::string>>;

    // The files (names under "assets/") are in the asset folder before the platform starts.
    explicit TTextPlatform(Files const& assets = Files());
    ~TTextPlatform();
    TTextPlatform(TTextPlatform const&) = delete;
    TTextPlatform& operator=(TTextPlatform const&) = delete;

    TPlatform* Platform() { return mPlatform; }
    // Gives the platform its glyph rasteriser, calibrated, as its first display set-up does;
    // the platform owns it. Needs a display of at least 800 x 512 and no frame in progress.
    TQzMiniVecDraw* AddRasteriser();

private:
    TempDir mRoot;
    std::string mOldCwd;
    TPlatformData* mData = nullptr;
    TPlatform* mPlatform = nullptr;
};

}  // namespace qztest
