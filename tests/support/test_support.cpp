#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qztest {

std::string DataPath(std::string const& name) { return std::string(QZ_TEST_DATA_DIR) + "/" + name; }

std::string ArtifactPath(std::string const& name) {
    fs::create_directories(QZ_ARTIFACTS_DIR);
    return std::string(QZ_ARTIFACTS_DIR) + "/" + name;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qztest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    mPath = pattern;
}

TempDir::~TempDir() {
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
