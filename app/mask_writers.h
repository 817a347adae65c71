// The two file formats of a mask.
#pragma once

#include "app/image_mask.h"
#include "toolkit/classes.h"

// Writes the mask as a 24-bit BMP file, as the window saves one (blue =
// green = red = the mask's level), a row at a time: besides the image only
// one row of the file is held.
void WriteBmpMask(TImageMask& mask, TStream* stream);

// Makes png an 8-bit grey image (colour type 0) of the mask's levels, to be
// written by the component's encoder.
void MakeGreyPng(TImageMask& mask, TPNGObject& png);
