// The alpha mask of a PNG image: a 24-bit grey bitmap in which every pixel's
// blue, green and red equal that pixel's alpha value.
#pragma once

#include "png/pngimage.h"
#include "toolkit/graphics.h"

// Makes the mask of source in mask, using work as scratch, and returns true;
// returns false without touching mask when the image's colour type carries
// no alpha channel (only grey with alpha, 4, and RGB with alpha, 6, do).
//
// Raises the toolkit's conversion error ("Cannot assign a TPNGObject to a
// TBitmap") when source holds no image, and EPNGHeaderNotPresent when its
// header was read but its pixels never were (a failed header read).
bool ExtractAlphaMask(TPNGObject* source, TBitmap* work, TBitmap* mask);

// Writes each of the width grey values as a 24-bit pixel of that grey:
// blue, green and red equal to it.
void SpreadGreyRow(const uint8_t* grey, int width, uint8_t* bgr);

// The message for an image without alpha channel, with the colour type
// ("%d") filled in.
extern const char* const SNoAlphaChannel;
