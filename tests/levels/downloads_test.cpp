// Download packs: the walk by kind and the rescan with the developers' packs.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "levels/downloads.h"
#include "levels_fixture.h"
#include "platform/platform.h"

namespace {

using qztest::LevelsTest;

// Small sets of asset paths are written, then GetNextDownloadFile is asked for one kind of
// download at a time, or ScanForResources is run and its effect on files and catalogue is checked.
// Walk repeats the lookup until it fails and collects the results in order. The last test depends
// on its sequence: the packs lie outside the asset folder, and each change of setting or file is
// followed by a new check.
class DownloadsTest : public LevelsTest {
protected:
    // The same str is result and cursor: an empty one starts the walk, and each call continues
    // after the file it holds. Files come back in path order, not in the order they were written.
    std::vector<std::string> Walk(char const* kind) {
        std::vector<std::string> files;
        str file;
        while (GetNextDownloadFile(kind, &file)) {
            files.push_back(S(file));
        }
        return files;
    }
    // A file beside the asset folder, as a development tree has it.
    void WriteBeside(std::string const& name, std::string const& text) {
        // The path steps out of the asset folder, so the file is not an asset until a scan maps
        // it. The folders are created first because ofstream does not create them.
        std::filesystem::path path = mPlatform.AssetPath("../" + name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
};

TEST_F(DownloadsTest, TheKindIsTheThirdComponentOfTheBuiltInPack) {
    // The near misses have the kind as fourth component, belong to a pack other than _default, or
    // lack the downloads prefix.
    for (char const* name :
         {"downloads/_default/restaurants/medieval/info.xml",
          "downloads/_default/restaurants/future/levels/level_001.xml",
          "downloads/_default/mplevels/restaurants/x.xml", "downloads/other/restaurants/medieval/info.xml",
          "downloads/_default/paperdoll/shoes.png", "restaurants/medieval/info.xml"}) {
        mPlatform.WriteAsset(name, "x");
    }
    EXPECT_EQ(Walk("restaurants"),
              (std::vector<std::string>{"downloads/_default/restaurants/future/levels/level_001.xml",
                                        "downloads/_default/restaurants/medieval/info.xml"}));
    EXPECT_EQ(Walk("paperdoll"), (std::vector<std::string>{"downloads/_default/paperdoll/shoes.png"}));
    EXPECT_TRUE(Walk("mydiner").empty());
    // A null cursor ends the walk at once, even though matching files exist.
    EXPECT_FALSE(GetNextDownloadFile("restaurants", nullptr));
}

// The walk passes over other kinds' folders whole; what it yields stays file by file.
TEST_F(DownloadsTest, FoldersOfOtherKindsArePassedOverWithoutLosingNeighbours) {
    // In byte order '.' comes just before '/' and '0' just after it, so mydiner.png and mydiner0
    // sort directly around the mydiner folder. They show whether a jump over a folder compares
    // whole components or just a prefix.
    for (char const* name :
         {"downloads/_default/mplevels/mydiner/a.xml", "downloads/_default/mydiner/floor/b.png",
          "downloads/_default/mydiner/c.png", "downloads/_default/mydiner0/d.png",
          "downloads/_default/mydiner.png", "downloads/_default/paperdoll/mydiner/e.png",
          "downloads/_default/paperdoll/shoes.png", "downloads/_default/zoo/mydiner/f.png",
          "downloads/mydiner/mydiner/g.png", "downloads/readme.txt"}) {
        mPlatform.WriteAsset(name, "x");
    }
    EXPECT_EQ(Walk("mydiner"),
              (std::vector<std::string>{"downloads/_default/mydiner/c.png",
                                        "downloads/_default/mydiner/floor/b.png"}));
    EXPECT_EQ(Walk("paperdoll"),
              (std::vector<std::string>{"downloads/_default/paperdoll/mydiner/e.png",
                                        "downloads/_default/paperdoll/shoes.png"}));
    // A cursor left at the last file finds nothing more, again.
    str file = "downloads/_default/mydiner/floor/b.png";
    EXPECT_FALSE(GetNextDownloadFile("mydiner", &file));
    EXPECT_FALSE(GetNextDownloadFile("mydiner", &file));
    // A failed call leaves the cursor unchanged, which is why asking again gives the same answer.
    EXPECT_EQ(S(file), "downloads/_default/mydiner/floor/b.png");
}

TEST_F(DownloadsTest, TheDevelopersPacksAreMappedOnlyInCheatMode) {
    WriteBeside("downloadpacks/_default/restaurants/future/info.xml", Info("future", 2));
    WriteBeside("downloadpacks/_default/restaurants/future/setup.xml", "<restaurant/>");
    char const* const mapped = "downloads/_default/restaurants/future/info.xml";

    ScanForResources(false, true);
    EXPECT_FALSE(TFile::Exists(mapped));
    EXPECT_FALSE(RunningLevelDesignerBuild());

    TPlatform::SetConfig("cheatmode", "1");
    EXPECT_FALSE(RunningLevelDesignerBuild());  // no assets/strings.xml yet
    ScanForResources(false, true);
    EXPECT_TRUE(TFile::Exists(mapped));
    // The two files are the info.xml and setup.xml written beside the assets.
    EXPECT_EQ(Walk("restaurants").size(), 2u);
    // Without reloading the content the catalogue stays as it was.
    EXPECT_FALSE(TRestaurantInfo::GetInstance()->RestaurantExists("future"));
    // The first argument asks for the content to be reloaded; with false the file was mapped but
    // the catalogue did not change.
    ScanForResources(true, true);
    EXPECT_TRUE(TRestaurantInfo::GetInstance()->RestaurantExists("future"));

    // A development tree: the assets' string table lies beside the packs.
    mPlatform.WriteAsset("strings.xml", "<Workbook/>");
    EXPECT_TRUE(RunningLevelDesignerBuild());
    ScanForResources(false, true);
    EXPECT_TRUE(TFile::Exists(mapped));
    // strings.xml is still there, so this shows that the file alone is not enough: cheat mode must
    // be on too.
    TPlatform::SetConfig("cheatmode", "0");
    EXPECT_FALSE(RunningLevelDesignerBuild());
}

}  // namespace
