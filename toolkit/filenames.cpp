// File names taken apart and made absolute.
#include <unistd.h>

#include <cerrno>

#include <vector>

#include "toolkit/sysutils.h"

// Works on the text of names alone, except that ExpandFileName asks for the current folder; "."
// and ".." parts stay as they are.
std::string ExtractFileDir(const std::string& fileName) {
    size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) return "";
    // The root keeps its slash: "/a" gives "/", while "/a/b" gives "/a".
    return slash == 0 ? std::string("/") : fileName.substr(0, slash);
}

std::string ExtractFileName(const std::string& fileName) {
    size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string ExpandFileName(const std::string& fileName) {
    if (fileName.empty() || fileName[0] == '/') return fileName;
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // Only a buffer that is too small is worth another try.
        if (errno != ERANGE) return fileName;
        buffer.resize(buffer.size() * 2);
    }
    std::string folder(buffer.data());
    return folder + (folder.back() == '/' ? "" : "/") + fileName;
}
