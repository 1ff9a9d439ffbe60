// The menu's picture and sound generators, run again: they must reproduce the committed files.
#include <gtest/gtest.h>


#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

char const kPython[] = "/usr/bin/python3";

void ExpectSameAsCommitted(qztest::TempDir const& out, std::string const& folder,
                           std::vector<char const*> const& names) {
    for (char const* name : names) {
        std::string fresh = out.ReadFile(name);
        ASSERT_FALSE(fresh.empty()) << name;
        std::string committed = std::string(QZ_SOURCE_DIR) + "/" + folder + name;
        EXPECT_TRUE(fresh == qztest::ReadWholeFile(committed))
            << folder << name << " differs from a fresh run of its generator";
    }
}

TEST(MenuAssets, PictureGeneratorReproducesTheCommittedImages) {
    qztest::TempDir out;
    if (qztest::RunProgram({kPython, "-c", "import cairo"}, out.Join("probe")) != 0) {
        FAIL() << "python3 cannot import cairo: python3-cairo is not installed";
    }
    std::string script = std::string(QZ_SOURCE_DIR) + "/tools/menuassets/make-menu-art.py";
    ASSERT_EQ(qztest::RunProgram({kPython, script, out.Path()}, out.Join("stderr")), 0)
        << out.ReadFile("stderr");
    ExpectSameAsCommitted(out, "assets/images/",
                          {"menu_background.png", "dialog_panel.png", "intro_panel.png", "dim.png",
                           "button_normal.png", "button_hover.png", "button_pressed.png",
                           "dialog_button_normal.png", "dialog_button_hover.png",
                           "dialog_button_pressed.png", "offer_button_normal.png",
                           "offer_button_hover.png", "offer_button_pressed.png",
                           "small_button_normal.png",
                           "small_button_hover.png", "small_button_pressed.png"});
}

TEST(MenuAssets, SoundGeneratorReproducesTheCommittedSounds) {
    qztest::TempDir out;
    std::string script = std::string(QZ_SOURCE_DIR) + "/tools/menuassets/make-menu-sounds.sh";
    ASSERT_EQ(qztest::RunProgram({script, out.Path()}, out.Join("stderr")), 0)
        << out.ReadFile("stderr");
    ExpectSameAsCommitted(out, "assets/sounds/", {"click.ogg", "hover.ogg"});
}

}  // namespace
