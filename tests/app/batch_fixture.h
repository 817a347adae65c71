// What the tests of the batch command share: a folder of files, the command
// run in this process or as a program, and masks read back.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/png_suite.h"
#include "support/small_pngs.h"
#include "support/png_builder.h"
#include "support/app_support.h"
#include "support/files.h"
#include "support/libpng_reader.h"
#include "support/temp_dir.h"

namespace batchtest {

class BatchTest : public ::testing::Test {
protected:
    // Runs the command in this process with input as standard input.
    int Run(const std::vector<std::string>& arguments, const std::string& input = "", bool terminal = false);
    // Writes the bytes as a file of the folder; returns its path.
    std::string Write(const std::string& name, const testsupport::Bytes& bytes);
    // The levels of a saved BMP mask, top row first (one per pixel), after
    // checking that every pixel is grey.
    std::vector<uint8_t> MaskAlpha(const std::string& path);
    // The samples of a PNG mask as libpng reads them, after checking that it
    // is an 8-bit grey image.
    std::vector<uint8_t> PngMaskLevels(const std::string& path);

    testsupport::TempDir Dir;
    std::ostringstream Out, Err;
};

// The alpha of every pixel, top row first, of libpng's 8-bit RGBA reading
// of the file (ReadWithLibpng in its 8-bit RGBA form).
std::vector<uint8_t> LibpngAlpha(const testsupport::Bytes& file);

// The data of the file's first chunk of the type (empty when none).
testsupport::Bytes ChunkData(const testsupport::Bytes& file, const char* type);

// Runs the program through the shell with the arguments (already quoted as
// the shell needs them); standard error goes to *err when given. Returns the
// exit status, or 128 plus the signal that ended it.
int RunProgram(const std::string& arguments, std::string* err = nullptr);

// Single quotes for the shell.
std::string Quote(const std::string& text);

}  // namespace batchtest
