// Replays every fuzz target's seed corpus and every crash input it has found through the same
// reader the target drives (fuzz/readers.h), so that the ordinary test run keeps them fixed
// without clang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../../fuzz/readers.h"

namespace {

namespace fs = std::filesystem;

fs::path const kFuzz = fs::path(QZ_SOURCE_DIR) / "fuzz";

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
void Replay(qzfuzz::TReader const& reader, fs::path const& path, std::string* debug = nullptr) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (debug) {
        testing::internal::CaptureStderr();
    }
    int result = reader.read(bytes.data(), bytes.size());
    if (debug) {
        *debug = testing::internal::GetCapturedStderr();
    }
    EXPECT_LE(result, reader.most) << path;
    // The memory files the readers serve the bytes under are gone again.
    for (auto const& entry : TFile::mResourceMap) {
        EXPECT_NE(entry.first.find("fuzz."), 0) << path << " left " << entry.first.c_str();
    }
    EXPECT_FALSE(TFile::Exists("user:prefs.dat")) << path;
}

class FuzzCorpus : public ::testing::Test {
protected:
    void TearDown() override {
        TPlatform::SetConfig("encryptionkey", "");
        TFile::mResourceMap.clear();
    }
};

TEST_F(FuzzCorpus, EveryFolderBelongsToATargetAndEveryTargetHasSeeds) {
    std::set<std::string> names;
    for (qzfuzz::TReader const& reader : qzfuzz::Readers()) {
        names.insert(reader.name);
        EXPECT_FALSE(InputsIn(kFuzz / "corpus" / reader.name).empty()) << reader.name;
    }
    for (char const* kind : {"corpus", "crashes"}) {
        for (auto const& entry : fs::directory_iterator(kFuzz / kind)) {
            EXPECT_EQ(names.count(entry.path().filename().string()), 1u) << entry.path();
        }
    }
}

TEST_F(FuzzCorpus, SeedsAndCrashInputsReadSafely) {
    for (qzfuzz::TReader const& reader : qzfuzz::Readers()) {
        SCOPED_TRACE(reader.name);
        // The seeds are sound files: nothing in them is damage.
        for (auto const& seed : InputsIn(kFuzz / "corpus" / reader.name)) {
            std::string debug;
            Replay(reader, seed, &debug);
            if (reader.quietSeeds) {
                EXPECT_EQ(debug, "") << seed;
            } else {
                EXPECT_EQ(debug.find("out of range"), std::string::npos) << seed << debug;
                EXPECT_EQ(debug.find("refused"), std::string::npos) << seed << debug;
            }
        }
        for (auto const& input : InputsIn(kFuzz / "crashes" / reader.name)) {
            Replay(reader, input);
        }
    }
}

}  // namespace
