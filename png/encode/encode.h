// Internals of the image encoder: the packers that turn the image storage
// back into raw PNG rows and pass rows, their choice by colour format, and
// the encoder's row buffers. Not part of the component's public interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "png/pngimage.h"

// Packs stored image row `stored` (and its alpha row, ignored by the formats
// without alpha) into `raw` in the PNG standard's sample order.
typedef void (*TRowPacker)(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw,
                           const uint8_t* alpha);

// Packs the pixels of Adam7 pass `pass` (0 to 6) of one image row into
// `raw`, one after another from its start.
typedef void (*TPassPacker)(const TChunkIDAT* chunk, int pass, const uint8_t* stored,
                            const uint8_t* alpha, uint8_t* raw);

// The packer for a colour type and bit depth; null when there is none (the
// PNG standard does not allow the combination, or it is bit depth 2, which
// the storage holds as 4-bit pixels and the encoder writes as such).
TRowPacker SelectRowPacker(uint8_t colorType, uint8_t bitDepth);
TPassPacker SelectPassPacker(uint8_t colorType, uint8_t bitDepth);

// A row packer working on blocks of pixels in SIMD registers, where there is
// one for the format and the processor; null otherwise. Writes what the
// plain packer writes; identityGamma: InverseGammaLut maps every value to
// itself.
TRowPacker SelectSimdRowPacker(uint8_t colorType, uint8_t bitDepth, bool identityGamma);

// Bytes of the image data a write feeds to deflate: every scanline with its
// filter-type byte, of the whole image or of the seven Adam7 passes
// (interlace 1); 0 for any other interlace method, which writes none.
uint64_t FilteredImageBytes(int32_t width, int32_t height, uint8_t colorType, uint8_t bitDepth, uint8_t interlace);

// A row buffer of the encoder (zero-filled when asked); the toolkit's
// out-of-memory error when it cannot be had. Freed with FreeEncodeBuffer.
uint8_t* AllocateEncodeBuffer(size_t size, bool zeroed);
void FreeEncodeBuffer(uint8_t*& buffer);
