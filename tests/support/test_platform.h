// A running platform over a fresh folder tree (resource folder with its asset folder, user,
// common and desktop folders), for tests that load assets through the asset manager. The
// working folder and the file layer's folders are put back when it goes.
#pragma once

#include <memory>
#include <string>

#include "support/manual_timer.h"
#include "support/test_support.h"

class TPlatform;
class TPlatformData;

namespace qztest {

class TTestPlatform {
public:
    TTestPlatform();
    // With a copy of that folder as the asset folder, in place before the platform starts (so
    // that its settings and string table are read as at a real start).
    explicit TTestPlatform(std::string const& assetSource);
    ~TTestPlatform();
    TTestPlatform(TTestPlatform const&) = delete;
    TTestPlatform& operator=(TTestPlatform const&) = delete;

    // Writes the file below the asset folder and scans again, so that its logical name (the
    // same name, looked up without case) resolves at once.
    void WriteAsset(std::string const& name, std::string const& bytes);
    // The file's place on disk below the asset folder.
    std::string AssetPath(std::string const& name) const;
    // Scans the asset folder again after files were written into it by other means.
    static void Rescan();

    TPlatform* Get() const { return mPlatform.get(); }
    // Gives the platform its calibrated glyph rasteriser, so that text is drawn; needs a
    // display and no frame in progress.
    void AddRasteriser();

    // The platform's timer, moved by hand.
    ManualTimer& Timer() { return mTimer; }

private:
    TempDir mRoot;
    std::string mOldCwd;
    ManualTimer mTimer;
    TPlatformData* mData = nullptr;
    std::unique_ptr<TPlatform> mPlatform;
};

}  // namespace qztest
