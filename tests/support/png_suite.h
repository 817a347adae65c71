// The PNG conformance suite (PngSuite), which lives beside the project.
#pragma once

#include <string>
#include <vector>

#include "support/bytes.h"

namespace testsupport {

// The path of one of its files.
std::string SuitePath(const std::string& name);
// The names of its PNG files, sorted; the broken ones' names start with "x".
std::vector<std::string> SuiteFiles();
// The same without the broken files.
std::vector<std::string> ValidSuiteFiles();
// The bytes of one of its files.
Bytes ReadSuiteFile(const std::string& name);

}  // namespace testsupport
