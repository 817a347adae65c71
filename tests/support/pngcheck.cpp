/*
 * Runs pngcheck once through the shell and picks the failed files out of the lines it prints.
 */
#include "support/pngcheck.h"

#include <sstream>

#include "support/programs.h"

namespace testsupport {

std::string PngcheckPath() { return FindProgram("pngcheck"); }

std::vector<std::string> PngcheckFailures(const std::vector<std::string>& paths) {
    std::string command = PngcheckPath() + " -q";
    for (const std::string& path : paths) command += " '" + path + "'";
    // RunCommand collects standard output alone, so standard error is joined to it here.
    command += " 2>&1";
    Bytes output;
    if (RunCommand(command, output) < 0) return {"<pngcheck did not start>"};  // 1: a file failed
    std::vector<std::string> failures;
    std::istringstream lines(std::string(output.begin(), output.end()));
    const std::string marker = "ERROR: ";
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && line.back() == '\r') line.pop_back();
        // A line shorter than the marker simply compares unequal. "ERROR: a.png" yields "a.png".
        if (line.compare(0, marker.size(), marker) == 0) failures.push_back(line.substr(marker.size()));
    }
    return failures;
}

}  // namespace testsupport
