// Runs of scanlines with Average of 3- and 4-byte pixels (8-bit RGB and
// RGBA), undone side by side in byte lanes (SSE4.1, used when the processor
// has it): four scanlines share one register, a pixel of each in four
// bytes, each a pixel behind the one above it, as the groups of
// unfilter_simd.cpp do in 16-bit lanes. Average needs no wider lane: the
// mean rounded down is the mean rounded up (pavgb) less the low bit of the
// two bytes' difference. Writes exactly what the plain filter writes.
#include <cstring>

#include "png/core/cpu.h"
#include "png/filter/filter.h"

#if PNG_X86_SIMD
#include <smmintrin.h>

namespace {

template <int Bytes>
inline uint32_t LoadPixel(const uint8_t* p) {
    if constexpr (Bytes == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    } else {
        static_assert(Bytes == 3, "pixels of 3 or 4 bytes");
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v | uint32_t(p[2]) << 16;
    }
}

// Four scanlines, scanline k in bytes 4k to 4k + 3 (the fourth stays 0 for
// 3-byte pixels). At step t scanline k does its pixel t - k; base[k] +
// t * Bytes is that pixel. Checked: scanlines whose pixel t - k lies outside
// 0 to width - 1 read 0 and store nothing.
template <int Bytes, bool Checked>
PNG_SSE41 inline __m128i GatherPixels(uint8_t* const* base, int32_t t, int32_t width) {
    auto pixel = [&](int k) {
        return !Checked || (t - k >= 0 && t - k < width) ? int(LoadPixel<Bytes>(base[k] + t * Bytes)) : 0;
    };
    return _mm_setr_epi32(pixel(0), pixel(1), pixel(2), pixel(3));
}

template <int Bytes, bool Checked, int K = 0>
PNG_SSE41 inline void ScatterPixels(uint8_t* const* base, int32_t t, int32_t width, __m128i pixels) {
    if constexpr (K < 4) {
        if (!Checked || (t - K >= 0 && t - K < width)) {
            const uint32_t v = uint32_t(_mm_extract_epi32(pixels, K));
            std::memcpy(base[K] + t * Bytes, &v, Bytes);
        }
        ScatterPixels<Bytes, Checked, K + 1>(base, t, width, pixels);
    }
}

// One step; x holds what each scanline did in the step before (its left
// neighbour now; one lane group lower, the up neighbour of the scanline
// below). A scanline that has not started stays 0 until it starts, so its
// first pixel finds left neighbour 0, as the filter wants; what the lanes of
// finished scanlines hold is never used.
template <int Bytes, bool Checked>
PNG_SSE41 inline void AverageStep(uint8_t* const* base, const uint8_t* prev, int32_t t, int32_t width, __m128i& x) {
    __m128i up = _mm_slli_si128(x, 4);
    if (!Checked || t < width) up = _mm_or_si128(up, _mm_cvtsi32_si128(int(LoadPixel<Bytes>(prev + t * Bytes))));
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(x, up), _mm_and_si128(_mm_xor_si128(x, up), _mm_set1_epi8(1)));
    x = _mm_add_epi8(GatherPixels<Bytes, Checked>(base, t, width), mean);
    ScatterPixels<Bytes, Checked>(base, t, width, x);
}

template <int Bytes>
PNG_SSE41 void AverageGroup(uint8_t* first, int32_t stride, const uint8_t* prev, int32_t whole) {
    constexpr int Rows = 4;
    const int32_t width = whole / Bytes;
    uint8_t* base[Rows];
    for (int k = 0; k < Rows; ++k) base[k] = first + k * (stride - Bytes);
    __m128i x = _mm_setzero_si128();
    int32_t t = 0;
    for (const int32_t head = width < Rows - 1 ? width : Rows - 1; t < head; ++t)
        AverageStep<Bytes, true>(base, prev, t, width, x);
    for (; t < width; ++t) AverageStep<Bytes, false>(base, prev, t, width, x);
    for (; t < width + Rows - 1; ++t) AverageStep<Bytes, true>(base, prev, t, width, x);
}

}  // namespace

int32_t UnfilterAverageGroup(uint8_t* first, int32_t stride, int32_t available, const uint8_t* prev,
                             int32_t scanlineBytes, int32_t pixelBytes) {
    if ((pixelBytes != 3 && pixelBytes != 4) || scanlineBytes % pixelBytes != 0 || !CpuFeatures().Sse41) return 0;
    const int32_t rows = 4;
    if (available < rows) return 0;
    for (int32_t k = 0; k < rows; ++k)
        if (first[k * stride] != ftAverage) return 0;
    (pixelBytes == 3 ? AverageGroup<3> : AverageGroup<4>)(first + 1, stride, prev + 1, scanlineBytes);
    return rows;
}

#else

int32_t UnfilterAverageGroup(uint8_t*, int32_t, int32_t, const uint8_t*, int32_t, int32_t) { return 0; }

#endif
