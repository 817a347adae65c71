// The batch command: the alpha masks of many PNG files, written as BMP files.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The mask file of a PNG file: NAME.png (the extension in any case) gives
// NAME.mask.bmp, any other name gets ".mask.bmp" added. It lies in outputDir
// when one is given, otherwise beside the input.
std::string MaskFileName(const std::string& input, const std::string& outputDir);

// Runs the command on its arguments (the program's name left out), writing
// the help to out and the failures to err, one line each: the input file's
// name, ": ", the error's text. Returns the exit status: 0 when every mask
// was written, 1 when any file failed (the others are still done), 2 when
// the arguments are wrong.
int RunMaskBatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The error text for a second input whose mask would replace the mask of an
// earlier input of the same run ("%s": that input).
extern const char* const SMaskNameTaken;
