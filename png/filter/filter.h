// The row filters of the PNG standard in both directions: the SIMD forms of
// the reverse filters that the decoder's scanline batches call, and the
// scoring behind the encoder's filter choice. Internal to the component.
#pragma once

#include <cstdint>

#include "png/pngimage.h"

// Undoes Sub, Average or Paeth for a scanline (filter-type byte not
// included) of whole pixels of 2 to 8 bytes in SIMD registers. Returns
// false, having changed nothing, where there is no such path for them.
bool UnfilterScanlineSimd(uint8_t type, uint8_t* cur, const uint8_t* prev, int32_t scanlineBytes,
                          int32_t pixelBytes);

// Undoes the filters of two consecutive scanlines (filter-type byte first)
// at once, the first against prev, the second against the first: faster than
// one after the other where each uses Average or Paeth. Returns false, having
// changed nothing, where there is no such path for them.
bool UnfilterScanlinePair(uint8_t* first, uint8_t* second, const uint8_t* prev, int32_t scanlineBytes,
                          int32_t pixelBytes);

// Undoes the filters of several of `available` consecutive scanlines
// (filter-type byte first, stride bytes apart), the first against prev,
// each next one against the one before, at once where a SIMD path takes
// them: eight scanlines of 1-byte pixels or eight or four of 2-byte pixels, at least
// half of them with Average or Paeth, four of 3- or 4-byte pixels all with
// Average, or two of wider ones, both with Average or Paeth. Returns how many it undid; 0, having changed nothing,
// where there is no such path for them.
int32_t UnfilterScanlinesAhead(uint8_t* first, int32_t stride, int32_t available, const uint8_t* prev,
                               int32_t scanlineBytes, int32_t pixelBytes);

// Undoes the filters of eight consecutive scanlines of 2-byte pixels
// (filter-type byte first, stride bytes apart), the first against prev,
// at once where at least half of them use Average or Paeth and a SIMD path
// takes them. Returns 8; 0, having changed nothing, otherwise.
int32_t UnfilterWideGroup(uint8_t* first, int32_t stride, int32_t available, const uint8_t* prev,
                          int32_t scanlineBytes, int32_t pixelBytes);

// Undoes Average for four consecutive scanlines of 3- or 4-byte pixels
// (filter-type byte first, stride bytes apart), the first against prev,
// where all of them use Average and a SIMD path takes them. Returns 4; 0,
// having changed nothing, otherwise.
int32_t UnfilterAverageGroup(uint8_t* first, int32_t stride, int32_t available, const uint8_t* prev,
                             int32_t scanlineBytes, int32_t pixelBytes);

// The filter types a set of EncodeFilters may hold (bits 0 to 4).
constexpr uint8_t AllFilterTypes = pfNone | pfSub | pfUp | pfAverage | pfPaeth;

// How well a filtered row is likely to compress: the number of positions
// j from 2 to length - 1 whose byte repeats one of the two bytes before it.
uint32_t FilterScore(const uint8_t* candidate, int32_t length);
