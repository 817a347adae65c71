// Internals of the image decoder: the copiers that store an unfiltered
// scanline of a row or of an Adam7 pass into the image storage, and the
// grey colour table. Not part of the component's public interface.
#pragma once

#include <cstdint>

#include "png/pngimage.h"

// Stores one unfiltered scanline (src = the byte after the filter-type byte)
// into a bitmap row (dest) and, for colour types with alpha, an alpha row.
typedef void (*TRowCopier)(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t* alpha);

// Stores one unfiltered scanline of Adam7 pass `pass` (0 to 6) at the
// pass's columns of a bitmap row and an alpha row.
typedef void (*TPassCopier)(TChunkIDAT* chunk, int pass, const uint8_t* src, uint8_t* dest,
                            uint8_t* alpha);

// The copier for a colour type and bit depth; null for a combination the
// PNG standard does not allow. identityGamma picks the variant that leaves
// colour samples as they are (same result, no table look-up).
TRowCopier SelectRowCopier(uint8_t colorType, uint8_t bitDepth, bool identityGamma);
TPassCopier SelectPassCopier(uint8_t colorType, uint8_t bitDepth, bool identityGamma);

// A row copier working on blocks of pixels in SIMD registers, where there
// is one for the format and the processor; null otherwise. Stores what the
// plain copier stores.
TRowCopier SelectSimdRowCopier(uint8_t colorType, uint8_t bitDepth, bool identityGamma);

// Writes the grey ramp (through GammaLut) into the colour table of grey
// images (colour types 0 and 4); leaves the palette of other types alone.
void SetupGrayPalette(TChunkIDAT* chunk);
