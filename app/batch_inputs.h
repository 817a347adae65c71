// The input files of the batch command, from its operands.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct TBatchInput {
    std::string Path;       // as given, read or found
    std::string SubFolder;  // for a file found below a folder: its folder relative to that one ("" at the top)
};

// A failure met while collecting: the name concerned and the error's text.
struct TBatchInputError {
    std::string Name;
    std::string Text;
};

// Every operand in order: "-" gives the names read from in (one per line,
// or separated by NUL characters when nulSeparated; empty names skipped);
// with recursive, a folder gives the files below it whose names end in
// ".png" (in any case), in the order of their paths; anything else is
// taken as it is.
std::vector<TBatchInput> CollectInputs(const std::vector<std::string>& operands, bool recursive,
                                       bool nulSeparated, std::istream& in,
                                       std::vector<TBatchInputError>& errors);

// True when the name ends in ".png", in any case.
bool EndsWithPng(const std::string& name);
