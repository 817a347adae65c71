// A fresh folder for one test's files, removed with everything in it.
#pragma once

#include <string>
#include <vector>

namespace testutil {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return Path_; }
    // The path of a file in the folder.
    std::string File(const std::string& name) const { return Path_ + "/" + name; }
    // The names of the entries in the folder (hidden ones included), sorted.
    std::vector<std::string> Entries() const;

private:
    std::string Path_;
};

// The names of the entries in a folder (hidden ones included), sorted.
std::vector<std::string> EntriesOf(const std::string& folder);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace testutil
