// The decoder's row copiers in SIMD registers for the formats met most in
// photographs, colour samples without gamma mapping: RGB and RGBA at 8 and
// 16 bits (byte shuffles, SSSE3) and grey at 16 bits (SSE2). Each stores
// exactly what its plain counterpart stores: whole blocks of pixels in
// registers, the last few pixels one by one, and never a byte outside the
// rows it reads and writes.
#include <cstring>

#include "png/core/cpu.h"
#include "png/decode/decode.h"

#if PNG_X86_SIMD
#include "png/core/simd_rgb.h"

namespace {

// Pixel x of a layout of SrcStep bytes per pixel (samples of Sample bytes,
// red first), one by one.
template <int Sample, bool Alpha>
inline void CopyPixel(const uint8_t* src, uint8_t* dest, uint8_t* alpha, int32_t x) {
    const uint8_t* s = src + x * Sample * (Alpha ? 4 : 3);
    dest[3 * x] = s[2 * Sample];
    dest[3 * x + 1] = s[Sample];
    dest[3 * x + 2] = s[0];
    if (Alpha) alpha[x] = s[3 * Sample];
}

PNG_SSSE3 void CopyRgb8(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t*) {
    SwapRgb8(src, dest, chunk->Width);
}

PNG_SSSE3 void CopyRgba8(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t* alpha) {
    const int32_t width = chunk->Width;
    // B,G,R of four pixels, then their four alpha samples.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 3, 7, 11, 15);
    int32_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x)), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 3 * x), v);
        const uint32_t a = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 12)));
        std::memcpy(alpha + x, &a, 4);
    }
    for (; x < width; ++x) CopyPixel<1, true>(src, dest, alpha, x);
}

// 16-bit samples keep their most significant (first) byte.
PNG_SSSE3 void CopyRgb16(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t*) {
    const int32_t width = chunk->Width;
    // Pixels 0 and 1 from the bytes 0 to 15, pixels 2 and 3 from 8 to 23.
    const __m128i low = _mm_setr_epi8(4, 2, 0, 10, 8, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i high = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 8, 6, 4, 14, 12, 10, -1, -1, -1, -1);
    int32_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const uint8_t* s = src + 6 * x;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
        const __m128i v = _mm_or_si128(_mm_shuffle_epi8(a, low), _mm_shuffle_epi8(b, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 3 * x), v);
    }
    for (; x < width; ++x) CopyPixel<2, false>(src, dest, nullptr, x);
}

PNG_SSSE3 void CopyRgba16(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t* alpha) {
    const int32_t width = chunk->Width;
    // Pixels 0 and 1 from the first 16 bytes, 2 and 3 from the next 16; the
    // four alpha samples at the end.
    const __m128i first = _mm_setr_epi8(4, 2, 0, 12, 10, 8, -1, -1, -1, -1, -1, -1, 6, 14, -1, -1);
    const __m128i second = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 4, 2, 0, 12, 10, 8, -1, -1, 6, 14);
    int32_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const uint8_t* s = src + 8 * x;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i v = _mm_or_si128(_mm_shuffle_epi8(a, first), _mm_shuffle_epi8(b, second));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 3 * x), v);
        const uint32_t alphas = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 12)));
        std::memcpy(alpha + x, &alphas, 4);
    }
    for (; x < width; ++x) CopyPixel<2, true>(src, dest, alpha, x);
}

// Grey 16 bits: the first byte of each sample, sixteen samples per step.
PNG_TARGET("sse2") void CopyGray16(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t*) {
    const int32_t width = chunk->Width;
    const __m128i low = _mm_set1_epi16(0x00FF);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x + 16));
        const __m128i v = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + x), v);
    }
    for (; x < width; ++x) dest[x] = src[2 * x];
}

}  // namespace

TRowCopier SelectSimdRowCopier(uint8_t colorType, uint8_t bitDepth, bool identityGamma) {
    const TCpuFeatures& cpu = CpuFeatures();
    if (colorType == ctGray && bitDepth == 16) return cpu.Sse2 ? CopyGray16 : nullptr;
    if (!IsTrueColor(colorType) || !identityGamma || !cpu.Ssse3) return nullptr;
    if (colorType == ctRgb) return bitDepth == 8 ? CopyRgb8 : CopyRgb16;
    return bitDepth == 8 ? CopyRgba8 : CopyRgba16;
}

#else

TRowCopier SelectSimdRowCopier(uint8_t, uint8_t, bool) { return nullptr; }

#endif
