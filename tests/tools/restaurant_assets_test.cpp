// The restaurant's generators and the heading font's script, run again into a scratch folder:
// they must reproduce the committed files byte for byte, and the folders they own must hold
// nothing that a fresh run does not write.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string const kAssets = std::string(QZ_SOURCE_DIR) + "/assets/";

// Every file below root, by its path relative to root.
std::set<std::string> FilesBelow(std::string const& root) {
    std::set<std::string> names;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            names.insert(fs::relative(entry.path(), root).string());
        }
    }
    return names;
}

TEST(RestaurantAssets, GeneratorsReproduceTheCommittedFiles) {
    qztest::TempDir out;
    // python3-cairo is on the package list: a missing module is a failure, not a skip.
    ASSERT_EQ(qztest::RunProgram({"/usr/bin/python3", "-c", "import cairo"}, out.Join("probe")), 0)
        << "python3-cairo (deps/debian-packages.txt) is not installed: " << out.ReadFile("probe");
    std::string fresh = out.Join("assets");
    std::string script =
        std::string(QZ_SOURCE_DIR) + "/tools/restaurantassets/make-restaurant-assets.sh";
    ASSERT_EQ(qztest::RunProgram({script, QZ_BUILD_DIR, fresh}, out.Join("stderr")), 0)
        << out.ReadFile("stderr");

    std::set<std::string> written = FilesBelow(fresh);
    ASSERT_FALSE(written.empty());
    for (std::string const& name : written) {
        EXPECT_TRUE(qztest::ReadWholeFile(fresh + "/" + name) ==
                    qztest::ReadWholeFile(kAssets + name))
            << "assets/" << name << " differs from a fresh run of its generator";
    }
    // Folders whose pictures and animations all come from the generator: nothing stale.
    for (char const* folder : {"downloads/_default/restaurants/prehistoric/tables",
                               "downloads/_default/restaurants/prehistoric/chairs",
                               "downloads/_default/restaurants/prehistoric/anims",
                               "downloads/_default/restaurants/medieval/tables",
                               "downloads/_default/restaurants/medieval/chairs",
                               "downloads/_default/restaurants/medieval/anims",
                               "downloads/_default/restaurants/medieval/furniture",
                               "downloads/_default/restaurants/medieval/simplestations",
                               "downloads/_default/restaurants/medieval/ui", "furniture",
                               "accessories", "ui", "cursor", "food", "images/map",
                               "downloads/_default/restaurants/prehistoric/map",
                               "downloads/_default/restaurants/prehistoric/icon",
                               "downloads/_default/restaurants/medieval/map",
                               "downloads/_default/restaurants/medieval/icon"}) {
        for (std::string const& name : FilesBelow(kAssets + folder)) {
            std::string relative = std::string(folder) + "/" + name;
            // The diner's default entree comes from the diner's generator.
            if (relative.compare(0, 18, "food/entre/kebabs/") == 0) {
                continue;
            }
            EXPECT_EQ(written.count(relative), 1u)
                << "assets/" << relative << " is not written by the generator";
        }
    }
}

TEST(RestaurantAssets, HeadingFontScriptReproducesTheCommittedFont) {
#ifndef QZ_MVECCONV
    // The converter is built only with FreeType, which is on the package list.
    FAIL() << "mvecconv is not built: libfreetype-dev (deps/debian-packages.txt) is missing";
#define QZ_MVECCONV ""
#endif
    qztest::TempDir out;
    std::string script = std::string(QZ_SOURCE_DIR) + "/tools/mvecconv/make-heading-font.sh";
    ASSERT_EQ(qztest::RunProgram({script, QZ_MVECCONV, out.Path()}, out.Join("stderr")), 0)
        << out.ReadFile("stderr");
    for (char const* name : {"heading.mvec", "DejaVu-copyright.txt"}) {
        std::string fresh = out.ReadFile(name);
        ASSERT_FALSE(fresh.empty()) << name;
        EXPECT_TRUE(fresh == qztest::ReadWholeFile(kAssets + "fonts/" + name))
            << "assets/fonts/" << name << " differs from a fresh run of its script";
    }
}

}  // namespace
