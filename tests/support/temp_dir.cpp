/*
 * Gives a test a folder of its own, and reads, writes and lists files. The constructor creates the
 * folder and the destructor deletes it with its content, so paths from File are of use only while
 * the object lives.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testutil {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "alphamask-test-XXXXXX").string();
    // mkdtemp creates the folder and overwrites the X's in place, so pattern holds the real path
    // only after this call.
    if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
    Path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports a failure instead of throwing, which inside a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
}

std::vector<std::string> TempDir::Entries() const { return EntriesOf(Path_); }

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace testutil
