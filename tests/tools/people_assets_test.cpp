// The people's picture and sound generators, run again into a scratch folder: they must
// reproduce the committed files byte for byte, the folders they own must hold nothing that a
// fresh run does not write, and a missing tool stops them before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string const kAssets = std::string(QZ_SOURCE_DIR) + "/assets/";
std::string const kArt = std::string(QZ_SOURCE_DIR) + "/tools/peopleassets/make-people-art.py";
std::string const kSounds =
    std::string(QZ_SOURCE_DIR) + "/tools/peopleassets/make-people-sounds.sh";
std::string const kAnmpack = QZ_ANMPACK;

std::set<std::string> FilesBelow(std::string const& root) {
    std::set<std::string> names;
    if (!fs::exists(root)) {
        return names;
    }
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            names.insert(fs::relative(entry.path(), root).string());
        }
    }
    return names;
}

TEST(PeopleAssets, GeneratorsReproduceTheCommittedFiles) {
    qztest::TempDir out;
    ASSERT_EQ(qztest::RunProgram({"/usr/bin/python3", "-c", "import cairo"}, out.Join("probe")),
              0)
        << "python3-cairo (deps/debian-packages.txt) is not installed: "
        << out.ReadFile("probe");
    std::string fresh = out.Join("assets");
    ASSERT_EQ(qztest::RunProgram({"/usr/bin/python3", kArt, fresh, "--anmpack", kAnmpack},
                                 out.Join("art")),
              0)
        << out.ReadFile("art");
    ASSERT_EQ(qztest::RunProgram({kSounds, fresh}, out.Join("sounds")), 0)
        << out.ReadFile("sounds");

    std::set<std::string> written = FilesBelow(fresh);
    ASSERT_GT(written.size(), 50u);
    for (std::string const& name : written) {
        EXPECT_TRUE(qztest::ReadWholeFile(fresh + "/" + name) ==
                    qztest::ReadWholeFile(kAssets + name))
            << "assets/" << name << " differs from a fresh run of its generator";
    }
    for (char const* folder : {"customers/default", "downloads/_default/paperdoll", "people",
                               "audio", "downloads/_default/restaurants/prehistoric/audio",
                               "yoz", "downloads/_default/restaurants/medieval/audio",
                               "people/busser", "people/hostess",
                               "downloads/_default/restaurants/medieval/people"}) {
        for (std::string const& name : FilesBelow(kAssets + folder)) {
            std::string relative = std::string(folder) + "/" + name;
            // The own diner's intro comes from the diner's sound script.
            if (relative.compare(0, 12, "audio/intro/") == 0) {
                continue;
            }
            EXPECT_EQ(written.count(relative), 1u)
                << "assets/" << relative << " is not written by the generators";
        }
    }
}

TEST(PeopleAssets, AMissingToolStopsTheGeneratorBeforeItWrites) {
    qztest::TempDir out;
    std::string target = out.Join("assets");
    // No anmpack: the art program names it and writes nothing.
    EXPECT_NE(qztest::RunProgram({"/usr/bin/python3", kArt, target, "--anmpack",
                                  out.Join("no-such-anmpack")},
                                 out.Join("art")),
              0);
    EXPECT_NE(out.ReadFile("art").find("anmpack"), std::string::npos) << out.ReadFile("art");
    EXPECT_TRUE(FilesBelow(target).empty());
    // No cairo (without the site folder Python does not find python3-cairo): named too.
    EXPECT_NE(qztest::RunProgram({"/usr/bin/python3", "-S", kArt, target, "--anmpack", kAnmpack},
                                 out.Join("cairo")),
              0);
    EXPECT_NE(out.ReadFile("cairo").find("cairo"), std::string::npos) << out.ReadFile("cairo");
    EXPECT_TRUE(FilesBelow(target).empty());
    // No sox or oggenc on the path: the sound script names the first it misses.
    fs::create_directories(out.Join("bin"));
    for (char const* tool : {"bash", "mkdir", "mktemp", "rm", "dirname", "env"}) {
        for (char const* dir : {"/usr/bin/", "/bin/"}) {
            if (fs::exists(std::string(dir) + tool)) {
                fs::create_symlink(std::string(dir) + tool, out.Join(std::string("bin/") + tool));
                break;
            }
        }
    }
    EXPECT_NE(qztest::RunProgram({"/usr/bin/env", "PATH=" + out.Join("bin"), kSounds, target},
                                 out.Join("sounds")),
              0);
    EXPECT_NE(out.ReadFile("sounds").find("sox"), std::string::npos) << out.ReadFile("sounds");
    EXPECT_TRUE(FilesBelow(target).empty());
}

}  // namespace
