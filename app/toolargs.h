// The window tool's command line: alphamask [FILE.png].
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct TToolArguments {
    std::string File;     // to load once the window is up; empty for none
    int ExitStatus = -1;  // 0 or more: end at once with it (help given, or a wrong argument)
};

// Reads the arguments (the program's name left out). "-h" or "--help"
// writes the help to out (status 0); an option, or a second file, writes
// SUnexpectedArgument and the help to err (status 2). "--" ends the options.
TToolArguments ParseToolArguments(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
