// Replays the preferences fuzz target's seed corpus and every crash input it has found
// through the same reader, so that the ordinary test run keeps them fixed without clang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/prefs_input.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsIn(fs::path const& folder) {
    std::vector<fs::path> inputs;
    if (fs::is_directory(folder)) {
        for (auto const& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
                inputs.push_back(entry.path());
            }
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// Reads one input. With a place for the debug output it is captured there; crash inputs
// are read without, so that a sanitizer's report stays visible.
void Replay(fs::path const& path, std::string* debug = nullptr) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (debug) {
        testing::internal::CaptureStderr();
    }
    unsigned users = qzfuzz::ReadPrefsInput(bytes.data(), bytes.size());
    if (debug) {
        *debug = testing::internal::GetCapturedStderr();
    }
    // The reader stops at a user beyond the last slot, whatever the file claims.
    EXPECT_LE(users, TPrefs::kMaxSlot) << path;
    EXPECT_FALSE(TFile::Exists("user:prefs.dat")) << path;
}

class PrefsCorpus : public ::testing::Test {
protected:
    void TearDown() override {
        TPlatform::SetConfig("encryptionkey", "");
        TFile::mResourceMap.clear();
    }
};

TEST_F(PrefsCorpus, SeedsAndCrashInputsReadSafely) {
    fs::path const root(QZ_SOURCE_DIR);
    auto seeds = InputsIn(root / "fuzz/corpus/prefs");
    ASSERT_FALSE(seeds.empty());
    // The seeds are files the store wrote itself: nothing in them is damage.
    for (auto const& seed : seeds) {
        std::string debug;
        Replay(seed, &debug);
        EXPECT_EQ(debug, "") << seed;
    }
    for (auto const& input : InputsIn(root / "fuzz/crashes/prefs")) {
        Replay(input);
    }
}

}  // namespace
