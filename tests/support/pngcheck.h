// pngcheck, an independent checker of PNG files.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The path of pngcheck, or "" when it is not installed.
std::string PngcheckPath();
// Runs pngcheck once over the files; returns the names of the files it
// reports as erroneous.
std::vector<std::string> PngcheckFailures(const std::vector<std::string>& paths);

}  // namespace testsupport
