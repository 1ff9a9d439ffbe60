// Helpers shared by the test suites: paths of fixtures and artifacts, and scratch folders
// on real disk that are removed afterwards.
#pragma once

#include <string>
#include <vector>

namespace qztest {

// tests/data/<name>
std::string DataPath(std::string const& name);
// build/artifacts/<name>; the folder is created on first use.
std::string ArtifactPath(std::string const& name);

// Runs a program (found on PATH unless the name holds a "/") without a shell, its standard
// error going to errPath; the exit status, -1 when it could not run or did not exit.
int RunProgram(std::vector<std::string> args, std::string const& errPath);
// Every byte of a file; empty when it cannot be read.
std::string ReadWholeFile(std::string const& path);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::string const& Path() const { return mPath; }
    std::string Join(std::string const& name) const { return mPath + "/" + name; }
    // Writes a file below the folder, making the folders on the way.
    void WriteFile(std::string const& name, std::string const& bytes) const;
    std::string ReadFile(std::string const& name) const;

private:
    std::string mPath;
};

}  // namespace qztest
