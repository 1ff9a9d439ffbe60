// Costs of the file layer: scanning an asset folder of 2,000 files and 2 archives, resolving
// 1,000 names, and opening and reading 1,000 names (half loose files, half archive entries).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/flat_archive_writer.h"
#include "files/flat_file.h"

namespace {

// Generates a folder of loose files and archives once, then times TFile's scan, its name lookup,
// and opening and reading on it. The benchmarks share the tree through TAssetTree::Get, and the
// constructor moves the process into it, so the scan runs with the tree as its working directory.
// TFile and TFlatFile keep their tables in statics, which is why Rescan empties them before each
// scan.
int const kFolders = 20;
int const kFilesPerFolder = 100;
int const kEntriesPerArchive = 250;
int const kNamesOpened = 1000;

// The generated resource folder; the process works inside it while the benchmarks run.
class TAssetTree {
public:
    TAssetTree() {
        // Kept as a string of its own because mkdtemp writes the final name into its buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "qzbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            abort();
        }
        mRoot = pattern;
        std::string payload(512, 'x');
        for (int f = 0; f < kFolders; ++f) {
            std::string folder = mRoot + "/assets/folder" + std::to_string(f);
            std::filesystem::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                // Written as "File" but asked for as "file" in mNames, so a loose name is found
                // only if the lookup bridges the case.
                std::ofstream(folder + "/File" + std::to_string(i) + ".png") << payload;
            }
        }
        for (int a = 0; a < 2; ++a) {
            TFlatArchiveWriter writer;
            for (int i = 0; i < kEntriesPerArchive; ++i) {
                std::string name = "packed" + std::to_string(a) + "/entry" + std::to_string(i);
                writer.AddEntry(name.c_str(), payload.data(), payload.size());
            }
            writer.Write((mRoot + "/assets/pack" + std::to_string(a) + ".qzp").c_str());
        }
        if (chdir(mRoot.c_str()) != 0) {
            abort();
        }
        // Even n name loose files, odd n archive entries: 998 gives folder19/file24.png and 999
        // gives packed1/entry249. Each archive entry is asked for once, but only the first 25
        // files of each folder.
        for (int n = 0; n < kNamesOpened; ++n) {
            if (n % 2 == 0) {
                int file = n / 2;
                mNames.push_back("folder" + std::to_string(file % kFolders) + "/file" +
                                 std::to_string(file / kFolders) + ".png");
            } else {
                int entry = n / 2;
                mNames.push_back("packed" + std::to_string(entry % 2) + "/entry" +
                                 std::to_string(entry / 2 % kEntriesPerArchive));
            }
        }
    }
    ~TAssetTree() {
        // With an error_code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    static TAssetTree& Get() {
        static TAssetTree sTree;
        return sTree;
    }

    void Rescan() {
        TFile::mResourceMap.clear();
        TFlatFile::mFlatFiles.clear();
        TFile::ScanForResources();
    }

    std::vector<std::string> const& Names() const { return mNames; }

private:
    std::string mRoot;
    std::vector<std::string> mNames;
};

void BM_ScanForResources(benchmark::State& state) {
    TAssetTree& tree = TAssetTree::Get();
    for (auto _ : state) {
        tree.Rescan();
    }
    state.counters["names"] = static_cast<double>(TFile::mResourceMap.size());
}
BENCHMARK(BM_ScanForResources)->Unit(benchmark::kMillisecond);

void BM_Resolve1000Names(benchmark::State& state) {
    TAssetTree& tree = TAssetTree::Get();
    // Scans for itself, outside the timing, so this benchmark also works when it is run alone.
    tree.Rescan();
    for (auto _ : state) {
        for (std::string const& name : tree.Names()) {
            // Keeps the compiler from dropping a lookup whose result is otherwise unused.
            benchmark::DoNotOptimize(TFile::TranslateResource(name.c_str(), true).c_str());
        }
    }
}
BENCHMARK(BM_Resolve1000Names)->Unit(benchmark::kMicrosecond);

void BM_OpenAndRead1000Names(benchmark::State& state) {
    TAssetTree& tree = TAssetTree::Get();
    tree.Rescan();
    // As large as the payload of each file and entry, so one read can take it whole.
    char buffer[512];
    unsigned long total = 0;
    for (auto _ : state) {
        for (std::string const& name : tree.Names()) {
            TFile* file = qz_open(name.c_str(), kFileRead);
            if (!file) {
                state.SkipWithError("a generated name did not open");
                return;
            }
            total += qz_read(file, buffer, sizeof buffer);
            qz_close(file);
        }
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_OpenAndRead1000Names)->Unit(benchmark::kMillisecond);

}  // namespace
