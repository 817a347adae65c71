// The way back from a mask: an image's colours with a mask's grey levels as
// their alpha, written as an RGBA PNG file.
#pragma once

#include <string>

#include "app/mask_levels.h"

// The message for a mask whose size differs from the image's ("%d × %d"
// twice: the mask's width and height, then the image's).
extern const char* const SMaskSizeDiffers;
// The message for a mask file that is neither a BMP nor a PNG file.
extern const char* const SMaskNotAPicture;

// Reads the mask (a BMP or PNG file, told apart by their first bytes) and
// the PNG image, and writes output as an 8-bit RGBA PNG (colour type 6):
// the image's colours as its file holds them (16-bit samples by their high
// byte; palette and grey through their colour tables) and, as alpha, the
// levels of the mask's grey (the mean of red, green and blue of a coloured
// mask). The image's gAMA chunk goes with it. Output is replaced only once
// it is complete. Raises the error that stops it.
void ApplyMask(const std::string& maskFile, const std::string& imageFile, const std::string& output,
               const TMaskLevels& levels);
