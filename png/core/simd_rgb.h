// The byte swap between the PNG standard's red, green, blue and the
// bitmap's blue, green, red, in SIMD registers: the same swap serves the
// decoder's copier and the encoder's packer. Include only where PNG_X86_SIMD
// is 1, from functions chosen when the processor has SSSE3.
#pragma once

#include <tmmintrin.h>

#include <cstdint>

#include "png/core/cpu.h"

#define PNG_SSSE3 PNG_TARGET("ssse3")

// Swaps the first and third byte of width 3-byte pixels from src to dest.
// Four pixels per step land as 12 bytes (a 16-byte store whose last 4 bytes
// the next step overwrites), so a step may run only while 16 bytes fit in
// the row: x + 6 <= width; the last pixels go one by one.
PNG_SSSE3 inline void SwapRgb8(const uint8_t* src, uint8_t* dest, int32_t width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, -1, -1, -1, -1);
    int32_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 3 * x), _mm_shuffle_epi8(v, order));
    }
    for (; x < width; ++x) {
        dest[3 * x] = src[3 * x + 2];
        dest[3 * x + 1] = src[3 * x + 1];
        dest[3 * x + 2] = src[3 * x];
    }
}
