// The batch command's arguments.
#pragma once

#include <string>
#include <vector>

#include "app/mask_file.h"

struct TBatchOptions {
    std::vector<std::string> Operands;  // files, folders, "-"
    std::string Output;                 // -o: the folder of the masks; with --apply, the file written
    TMaskSettings Mask;
    int Threshold = -1;  // --threshold N; -1 without
    bool Invert = false;
    bool Apply = false;        // --apply MASK IMAGE
    bool Recursive = false;    // -r
    bool NulSeparated = false; // -0
    int Jobs = 0;              // -j N; 0: one per processor
    bool Help = false;
    bool Version = false;
    std::string Error;  // a usage error; empty when the arguments are right
};

// Reads the arguments (the program's name left out). Options and operands
// may come in any order; after "--" everything is an operand. The first
// wrong argument stops the reading with Error set.
TBatchOptions ParseBatchOptions(const std::vector<std::string>& arguments);
