// The batch command: the masks of many PNG files, and the way back from a
// mask to an RGBA image.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The mask file of a PNG file: NAME.png (the extension in any case) gives
// NAME.mask.bmp (the extension given), any other name gets ".mask.bmp"
// added. It lies in outputDir when one is given, otherwise beside the input.
std::string MaskFileName(const std::string& input, const std::string& outputDir,
                         const char* extension = ".bmp");

// Where the command reads names from and writes to.
struct TBatchStreams {
    std::istream& In;   // names after the operand "-"
    std::ostream& Out;  // help and version
    std::ostream& Err;  // failures, one line each; usage errors; the progress line
    bool ErrIsTerminal = false;  // the progress line is shown only then
};

// Runs the command on its arguments (the program's name left out). Failures
// are reported one line each: the file's name, ": ", the error's text.
// Returns the exit status: 0 when every file was done, 1 when any failed
// (the others are still done), 2 when the arguments are wrong, 128 plus the
// signal's number when a stop was asked for (StopSignal) before the end.
int RunMaskBatch(const std::vector<std::string>& arguments, const TBatchStreams& streams);
// The same with nothing to read and no terminal.
int RunMaskBatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The error text for a second input whose mask would replace the mask of an
// earlier input of the same run ("%s": that input).
extern const char* const SMaskNameTaken;
// The error text for a folder given without -r.
extern const char* const SFolderNeedsRecursive;
