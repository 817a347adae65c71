// Adler-32 (RFC 1950): a = 1 + the sum of the bytes, b = the sum of the
// successive values of a, both modulo 65521; the value is b * 65536 + a.
//
// Sixteen bytes d0 … d15 at a time: a grows by their sum and b by
// 16 * a + 16 * d0 + 15 * d1 + … + 1 * d15. The sums run in 32-bit lanes
// over stretches of at most MaxStretch bytes, short enough that no lane
// overflows, and are reduced modulo 65521 after each stretch.
#include "png/encode/adler.h"

#include <zlib.h>

#include "png/core/cpu.h"

namespace {
constexpr uint32_t AdlerBase = 65521;
// The largest n with 255 n (n + 1) / 2 + (n + 1) (AdlerBase - 1) < 2^32,
// as zlib has it: b cannot overflow within a stretch.
constexpr size_t MaxStretch = 5552;
}  // namespace

#if PNG_X86_SIMD
#include <tmmintrin.h>

namespace {

PNG_TARGET("ssse3") uint32_t AdlerBlocks(uint32_t adler, const uint8_t* p, size_t count) {
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    const __m128i weights = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    while (count >= 16) {
        const size_t blocks = (count < MaxStretch ? count : MaxStretch) / 16;
        __m128i sums = zero;      // the bytes so far in this stretch
        __m128i prefixes = zero;  // the value of sums before each block, added up
        __m128i weighted = zero;  // 16 * d0 + … + 1 * d15 of each block, added up
        for (size_t k = 0; k < blocks; ++k, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            prefixes = _mm_add_epi32(prefixes, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(v, weights), ones));
        }
        auto total = [](__m128i v) {
            v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
            v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
            return uint64_t(uint32_t(_mm_cvtsi128_si32(v)));
        };
        const uint64_t newB = b + 16 * uint64_t(blocks) * a + 16 * total(prefixes) + total(weighted);
        a = uint32_t((a + total(sums)) % AdlerBase);
        b = uint32_t(newB % AdlerBase);
        count -= blocks * 16;
    }
    // The last few bytes one by one.
    for (size_t i = 0; i < count; ++i) {
        a += p[i];
        b += a;
    }
    return ((b % AdlerBase) << 16) | (a % AdlerBase);
}

}  // namespace

uint32_t UpdateAdler32(uint32_t adler, const uint8_t* bytes, size_t count) {
    if (!CpuFeatures().Ssse3) return uint32_t(adler32_z(adler, bytes, count));
    return AdlerBlocks(adler, bytes, count);
}

#else

uint32_t UpdateAdler32(uint32_t adler, const uint8_t* bytes, size_t count) {
    return uint32_t(adler32_z(adler, bytes, count));
}

#endif
