// Other programs as independent judges: finding them and reading what they
// print.
#pragma once

#include <string>

#include "support/bytes.h"

namespace testsupport {

// The path of an installed program (in /usr/local/bin, /usr/bin or /bin),
// or "" when it is not installed.
std::string FindProgram(const std::string& name);

// Runs the shell command and collects its standard output; returns its
// exit status, -1 when it did not start.
int RunCommand(const std::string& command, Bytes& output);

}  // namespace testsupport
