// The window tool's command line.
#include "app/toolargs.h"

#include <ostream>

#include "app/tooltexts.h"
#include "toolkit/sysutils.h"

// The first argument that settles the outcome ends the loop, so "a.png --help" still gives help
// with status 0, but "-x --help" gives status 2.
TToolArguments ParseToolArguments(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    TToolArguments result;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            out << SToolUsage;
            result.ExitStatus = 0;
            return result;
        } else if ((options && argument.size() > 1 && argument[0] == '-') || !result.File.empty()) {
            // A lone "-" counts as a file name and gets here only when File is already set.
            err << Format(SUnexpectedArgument, argument.c_str()) << SToolUsage;
            result.ExitStatus = 2;
            return result;
        } else {
            result.File = argument;
        }
    }
    return result;
}
