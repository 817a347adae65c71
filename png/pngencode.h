// Internals of the image encoder: the row and pass packers that turn the
// image storage back into raw PNG rows, their choice by colour format, and
// the filter scoring. Not part of the component's public interface.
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

// A packer working on blocks of pixels in SIMD registers, where there is one
// for the format and the processor; null otherwise. Writes what the plain
// packer writes; identityGamma: InverseGammaLut maps every value to itself.
TRowPacker SelectSimdRowPacker(uint8_t colorType, uint8_t bitDepth, bool identityGamma);

void PackRowIndexed(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha);
void PackRowGray16(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha);
void PackRowRgb8(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha);
void PackRowRgb16(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha);
void PackRowGrayAlpha8(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha);
void PackRowGrayAlpha16(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha);
void PackRowRgba8(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha);
void PackRowRgba16(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha);

void PackPassIndexed(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha, uint8_t* raw);
void PackPassGray16(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha, uint8_t* raw);
void PackPassRgb8(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha, uint8_t* raw);
void PackPassRgb16(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha, uint8_t* raw);
void PackPassGrayAlpha8(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha, uint8_t* raw);
void PackPassGrayAlpha16(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha, uint8_t* raw);
void PackPassRgba8(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha, uint8_t* raw);
void PackPassRgba16(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha, uint8_t* raw);

// Pixels of an image row that Adam7 pass `pass` (0 to 6) carries.
inline int32_t EncodePassWidth(int pass, int32_t width) {
    const int32_t start = PassColumnStart[pass];
    const int32_t step = PassColumnStep[pass];
    return width > start ? (width - start + step - 1) / step : 0;
}

// The filter types a set of EncodeFilters may hold (bits 0 to 4).
constexpr uint8_t AllFilterTypes = pfNone | pfSub | pfUp | pfAverage | pfPaeth;

// How well a filtered row is likely to compress: the number of positions
// j from 2 to length - 1 whose byte repeats one of the two bytes before it.
uint32_t FilterScore(const uint8_t* candidate, int32_t length);

// A row buffer of the encoder (zero-filled when asked); the toolkit's
// out-of-memory error when it cannot be had. Freed with FreeEncodeBuffer.
uint8_t* AllocateEncodeBuffer(size_t size, bool zeroed);
void FreeEncodeBuffer(uint8_t*& buffer);
