/*
 * Lists and reads the files in the PNGSUITE_DIR folder, the valid ones being a filtered SuiteFiles
 * list.
 */
#include "support/png_suite.h"

#include <algorithm>
#include <filesystem>

#include "support/files.h"

namespace testsupport {

std::string SuitePath(const std::string& name) { return std::string(PNGSUITE_DIR) + "/" + name; }

std::vector<std::string> SuiteFiles() {
    std::vector<std::string> names;
    std::error_code error;  // a missing folder lists nothing; the tests that count the files fail
    // The constructor and increment both report through the error code, so a failure there ends
    // the loop instead of throwing.
    for (std::filesystem::directory_iterator it(PNGSUITE_DIR, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".png") names.push_back(it->path().filename().string());
    // Directory order is unspecified; sorting makes the list repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ValidSuiteFiles() {
    std::vector<std::string> names = SuiteFiles();
    // remove_if keeps the order of the names that stay, so the list remains sorted.
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& name) { return name[0] == 'x'; }),
                names.end());
    return names;
}

Bytes ReadSuiteFile(const std::string& name) { return ReadBytes(SuitePath(name)); }

}  // namespace testsupport
