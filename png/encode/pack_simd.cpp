// The encoder's row packers in SIMD registers for RGB and RGBA at 8 bits
// without gamma mapping (byte shuffles, SSSE3). Each writes exactly what
// its plain counterpart writes, and never a byte outside the rows it reads
// and writes.
#include <cstring>

#include "png/core/cpu.h"
#include "png/encode/encode.h"

#if PNG_X86_SIMD
#include "png/core/simd_rgb.h"

namespace {

// Stored B,G,R back to R,G,B: the same swap.
PNG_SSSE3 void PackRgb8(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t*) {
    SwapRgb8(stored, raw, chunk->Width);
}

// Stored B,G,R and the alpha row to R,G,B,A, four pixels per step: the
// four alpha samples join the colour bytes in the top lanes first.
PNG_SSSE3 void PackRgba8(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha) {
    const int32_t width = chunk->Width;
    const __m128i colour = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0);
    const __m128i order = _mm_setr_epi8(2, 1, 0, 12, 5, 4, 3, 13, 8, 7, 6, 14, 11, 10, 9, 15);
    int32_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + 3 * x));
        uint32_t a;
        std::memcpy(&a, alpha + x, 4);
        const __m128i v = _mm_or_si128(_mm_and_si128(bgr, colour), _mm_slli_si128(_mm_cvtsi32_si128(int32_t(a)), 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(raw + 4 * x), _mm_shuffle_epi8(v, order));
    }
    for (; x < width; ++x) {
        raw[4 * x] = stored[3 * x + 2];
        raw[4 * x + 1] = stored[3 * x + 1];
        raw[4 * x + 2] = stored[3 * x];
        raw[4 * x + 3] = alpha[x];
    }
}

}  // namespace

TRowPacker SelectSimdRowPacker(uint8_t colorType, uint8_t bitDepth, bool identityGamma) {
    if (bitDepth != 8 || !identityGamma || !CpuFeatures().Ssse3) return nullptr;
    if (colorType == ctRgb) return PackRgb8;
    if (colorType == ctRgba) return PackRgba8;
    return nullptr;
}

#else

TRowPacker SelectSimdRowPacker(uint8_t, uint8_t, bool) { return nullptr; }

#endif
