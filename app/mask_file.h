// One file of the batch command: a PNG image in, its mask file out.
#pragma once

#include <string>

#include "app/mask_levels.h"

enum class TMaskFormat { Bmp, Png };

struct TMaskSettings {
    TMaskFormat Format = TMaskFormat::Bmp;
    bool AlphaOnly = false;  // only an alpha channel counts, as in the window
    TMaskLevels Levels = MakeMaskLevels(-1, false);
};

// The extension of a mask file: ".bmp" or ".png".
const char* MaskExtension(TMaskFormat format);

// Reads the PNG file input and writes its mask to output, which is replaced
// only once the new file is complete. Raises the error that stops it
// (EBatchStopped when a stop was asked for; nothing is left behind then).
void WriteMaskFile(const std::string& input, const std::string& output, const TMaskSettings& settings);
