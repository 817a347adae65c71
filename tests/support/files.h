// Whole files read and written in one go.
#pragma once

#include <string>

#include "support/bytes.h"

namespace testsupport {

// Both throw when the file cannot be read or written.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

bool FileExists(const std::string& path);

}  // namespace testsupport
