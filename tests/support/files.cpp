/*
 * Moves whole files in binary mode through std::string, which the byte versions convert from and
 * to, and throws a runtime_error naming the path when a stream reports failure.
 */
#include "support/files.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // A failed open makes the insertion fail as well, so one test covers both.
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadBytes(const std::string& path) {
    const std::string content = ReadFile(path);
    return Bytes(content.begin(), content.end());
}

void WriteBytes(const std::string& path, const Bytes& bytes) { WriteFile(path, std::string(bytes.begin(), bytes.end())); }

bool FileExists(const std::string& path) {
    struct stat info;
    // Directories count as existing too.
    return stat(path.c_str(), &info) == 0;
}

}  // namespace testsupport
