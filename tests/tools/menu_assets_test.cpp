// The menu's picture and sound generators, run again: they must reproduce the committed files.
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

char const kPython[] = "/usr/bin/python3";

// Each named file of the fresh run (below the scratch folder's "freshFolder") against its
// committed copy below "folder" of the source tree.
void ExpectSameAsCommitted(qztest::TempDir const& out, std::string const& freshFolder,
                           std::string const& folder, std::vector<std::string> const& names) {
    for (std::string const& name : names) {
        std::string fresh = out.ReadFile(freshFolder + name);
        ASSERT_FALSE(fresh.empty()) << name;
        std::string committed = std::string(QZ_SOURCE_DIR) + "/" + folder + name;
        EXPECT_TRUE(fresh == qztest::ReadWholeFile(committed))
            << folder << name << " differs from a fresh run of its generator";
    }
}

// The names of the files directly in a folder.
std::set<std::string> FilesIn(std::string const& folder) {
    std::set<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

TEST(MenuAssets, PictureGeneratorReproducesTheCommittedImages) {
    qztest::TempDir out;
    if (qztest::RunProgram({kPython, "-c", "import cairo"}, out.Join("probe")) != 0) {
        FAIL() << "python3 cannot import cairo: python3-cairo is not installed";
    }
    std::string script = std::string(QZ_SOURCE_DIR) + "/tools/menuassets/make-menu-art.py";
    ASSERT_EQ(qztest::RunProgram({kPython, script, out.Join("images")}, out.Join("stderr")), 0)
        << out.ReadFile("stderr");
    std::set<std::string> written = FilesIn(out.Join("images"));
    // The main menu's pictures and the other screens' among them.
    for (char const* name : {"button_normal.png", "mainmenu_background.png",
                             "credits_background.png", "hiscore_background.png"}) {
        EXPECT_EQ(written.count(name), 1u) << name << " is not written";
    }
    ExpectSameAsCommitted(out, "images/", "assets/images/",
                          std::vector<std::string>(written.begin(), written.end()));
    // Nothing in the folder that the generator does not write (its subfolders belong to others).
    for (std::string const& name : FilesIn(std::string(QZ_SOURCE_DIR) + "/assets/images")) {
        EXPECT_EQ(written.count(name), 1u)
            << "assets/images/" << name << " is not written by the generator";
    }
    // The wardrobe's pictures, beside the images folder: the generator owns that folder whole.
    std::set<std::string> closet = FilesIn(out.Join("yozscloset/ui"));
    for (char const* name : {"clothes_locked.png", "highlight.png", "pallette_tray.png",
                             "mywaiter_unknown.png", "color_swatch.png"}) {
        EXPECT_EQ(closet.count(name), 1u) << name << " is not written";
    }
    ExpectSameAsCommitted(out, "yozscloset/ui/", "assets/yozscloset/ui/",
                          std::vector<std::string>(closet.begin(), closet.end()));
    for (std::string const& name : FilesIn(std::string(QZ_SOURCE_DIR) + "/assets/yozscloset/ui")) {
        EXPECT_EQ(closet.count(name), 1u)
            << "assets/yozscloset/ui/" << name << " is not written by the generator";
    }
}

TEST(MenuAssets, SoundGeneratorReproducesTheCommittedSounds) {
    qztest::TempDir out;
    std::string script = std::string(QZ_SOURCE_DIR) + "/tools/menuassets/make-menu-sounds.sh";
    ASSERT_EQ(qztest::RunProgram({script, out.Path()}, out.Join("stderr")), 0)
        << out.ReadFile("stderr");
    ExpectSameAsCommitted(out, "", "assets/sounds/", {"click.ogg", "hover.ogg"});
}

}  // namespace
