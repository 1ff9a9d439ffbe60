// A scratch resource folder for the file layer's tests: the process works inside a fresh
// temporary folder (the resource folder, holding "assets/"), and the file layer's shared state
// starts empty.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/file.h"
#include "files/flat_archive_writer.h"
#include "files/flat_file.h"
#include "platform/platform.h"
#include "support/test_support.h"

class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        mOldDir = here;
        ASSERT_EQ(chdir(mRoot.Path().c_str()), 0);
        Reset();
    }

    void TearDown() override {
        Reset();
        ASSERT_EQ(chdir(mOldDir.c_str()), 0);
    }

    static void Reset() {
        TFile::mResourceMap.clear();
        TFile::mIgnoredFiles.clear();
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TFile::mFirstPeek = false;
        TFlatFile::mFlatFiles.clear();
        TPlatform::SetConfig("activex", "");
    }

    void Write(std::string const& name, std::string const& bytes) { mRoot.WriteFile(name, bytes); }
    std::string Path(std::string const& name) const { return mRoot.Join(name); }

    // User and common folders under the scratch folder, made on disk.
    void UseUserFolders() {
        Write("home/user/.keep", "");
        Write("home/common/.keep", "");
        TFile::mUserDir = Path("home/user").c_str();
        TFile::mCommonDir = Path("home/common").c_str();
    }

    using Entries = std::vector<std::pair<std::string, std::string>>;
    // A real archive written by the packer's code.
    void Pack(std::string const& archive, Entries const& entries) {
        TFlatArchiveWriter writer;
        for (auto const& entry : entries) {
            ASSERT_TRUE(writer.AddEntry(entry.first.c_str(), entry.second.data(),
                                        entry.second.size()));
        }
        std::filesystem::create_directories(std::filesystem::path(Path(archive)).parent_path());
        ASSERT_TRUE(writer.Write(Path(archive).c_str()));
    }

    // Everything a name delivers in one mode, read in small steps; "<closed>" when it fails.
    static std::string ReadAll(char const* name, int mode = kFileRead) {
        TFile* file = qz_open(name, mode);
        if (!file) {
            return "<closed>";
        }
        std::string all;
        char chunk[3];
        unsigned long n;
        while ((n = qz_read(file, chunk, sizeof chunk)) > 0) {
            all.append(chunk, n);
        }
        qz_close(file);
        return all;
    }

    static std::string Lookup(char const* key) {
        auto it = TFile::mResourceMap.find(key);
        return it == TFile::mResourceMap.end() ? "<none>" : it->second.c_str();
    }

    qztest::TempDir mRoot;
    std::string mOldDir;
};
