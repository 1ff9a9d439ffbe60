/*
 * Runs child programs and moves whole files in and out of strings for the tests. Reads are binary
 * and give an empty string for a file that cannot be opened, so a caller that must tell missing
 * from empty has to check for itself. TempDir makes its folder when constructed and takes it away
 * when destroyed.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace qztest {

std::string DataPath(std::string const& name) { return std::string(QZ_TEST_DATA_DIR) + "/" + name; }

std::string ArtifactPath(std::string const& name) {
    fs::create_directories(QZ_ARTIFACTS_DIR);
    return std::string(QZ_ARTIFACTS_DIR) + "/" + name;
}

int RunProgram(std::vector<std::string> args, std::string const& errPath) {
    std::vector<char*> argv;
    // The pointers lead into args, taken by value because posix_spawnp wants mutable strings.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncated at each run, so the file holds the last run's messages only.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit with 2 gives 2; a child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadWholeFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qztest-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    mPath = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
}

void TempDir::WriteFile(std::string const& name, std::string const& bytes) const {
    fs::path p = fs::path(mPath) / name;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::ReadFile(std::string const& name) const {
    std::ifstream in(fs::path(mPath) / name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace qztest
