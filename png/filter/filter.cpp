// The forward filters and the filter choice: the candidates of the allowed
// filter types for one raw row, and the choice among them.
#include <algorithm>
#include <utility>

#include "png/core/cpu.h"
#include "png/filter/filter.h"
#include "png/filter/paeth_lanes.h"

#if PNG_X86_SIMD
#include <emmintrin.h>
#endif

namespace {
// Each filter runs in two stretches: the first `lead` bytes (one pixel),
// whose left and upper-left neighbours are 0, and the rest.

// out[i] = a[i] - b[i] for i from 0 to n - 1, sixteen bytes at a time where
// the processor has SSE2.
#if PNG_X86_SIMD
PNG_TARGET("sse2") int32_t DifferenceSse2(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(x, y));
    }
    return i;
}
#endif

void Difference(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n) {
    int32_t i = 0;
#if PNG_X86_SIMD
    if (CpuFeatures().Sse2) i = DifferenceSse2(a, b, out, n);
#endif
    for (; i < n; ++i) out[i] = uint8_t(a[i] - b[i]);
}

void FilterSub(const uint8_t* raw, uint8_t* out, int32_t n, int32_t d) {
    const int32_t lead = std::min(d, n);
    for (int32_t i = 0; i < lead; ++i) out[i] = raw[i];
    // raw[i] - raw[i - d]: the row against itself shifted by one pixel.
    Difference(raw + lead, raw, out + lead, n - lead);
}

void FilterUp(const uint8_t* raw, const uint8_t* prev, uint8_t* out, int32_t n) { Difference(raw, prev, out, n); }

// The forward filters read only the raw row and the one above, so sixteen
// bytes are filtered at once from position `lead` on. Each returns where it
// stopped; the plain loops do the rest.
#if PNG_X86_SIMD
// out[i] = raw[i] - floor((raw[i - d] + prev[i]) / 2): the byte average
// rounds up, so the odd sums lose their extra one.
PNG_TARGET("sse2")
int32_t FilterAverageSse2(const uint8_t* raw, const uint8_t* prev, uint8_t* out, int32_t i, int32_t n, int32_t d) {
    const __m128i one = _mm_set1_epi8(1);
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i - d));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(x, average));
    }
    return i;
}

// Paeth's predictor in 16-bit lanes, eight bytes at a time, with the
// decoder's own (paeth_lanes.h).
PNG_SSE41
int32_t FilterPaethSse41(const uint8_t* raw, const uint8_t* prev, uint8_t* out, int32_t i, int32_t n, int32_t d) {
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i - d));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - d));
        const __m128i low = PaethLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                       _mm_unpacklo_epi8(c, zero));
        const __m128i high = PaethLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                        _mm_unpackhi_epi8(c, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(x, _mm_packus_epi16(low, high)));
    }
    return i;
}

// The score of positions i to n - 1 (i >= 2), sixteen at a time: each
// position that counts gives a byte of 1, and the sums of absolute
// differences against zero add them up.
PNG_TARGET("sse2") uint32_t FilterScoreSse2(const uint8_t* candidate, int32_t& i, int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(1);
    __m128i sums = zero;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(candidate + i));
        const __m128i one = _mm_loadu_si128(reinterpret_cast<const __m128i*>(candidate + i - 1));
        const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(candidate + i - 2));
        const __m128i same = _mm_or_si128(_mm_cmpeq_epi8(x, one), _mm_cmpeq_epi8(x, two));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(same, ones), zero));
    }
    return uint32_t(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}
#endif

void FilterAverage(const uint8_t* raw, const uint8_t* prev, uint8_t* out, int32_t n, int32_t d) {
    const int32_t lead = std::min(d, n);
    int32_t i = 0;
    for (; i < lead; ++i) out[i] = uint8_t(raw[i] - (prev[i] >> 1));
#if PNG_X86_SIMD
    if (CpuFeatures().Sse2) i = FilterAverageSse2(raw, prev, out, i, n, d);
#endif
    for (; i < n; ++i) out[i] = uint8_t(raw[i] - ((unsigned(raw[i - d]) + prev[i]) >> 1));
}

void FilterPaeth(const uint8_t* raw, const uint8_t* prev, uint8_t* out, int32_t n, int32_t d) {
    const int32_t lead = std::min(d, n);
    int32_t i = 0;
    // With left = upper-left = 0 the predictor is the byte above.
    for (; i < lead; ++i) out[i] = uint8_t(raw[i] - prev[i]);
#if PNG_X86_SIMD
    if (CpuFeatures().Sse41) i = FilterPaethSse41(raw, prev, out, i, n, d);
#endif
    for (; i < n; ++i) out[i] = uint8_t(raw[i] - PaethPredictor(raw[i - d], prev[i], prev[i - d]));
}

bool IsSingleType(uint8_t filters) { return filters != 0 && (filters & (filters - 1)) == 0; }

uint8_t TypeOfSingle(uint8_t filters) {
    uint8_t type = 0;
    while (!(filters & 1)) {
        filters >>= 1;
        ++type;
    }
    return type;
}
}  // namespace

uint32_t FilterScore(const uint8_t* candidate, int32_t length) {
    uint32_t score = 0;
    int32_t j = 2;
#if PNG_X86_SIMD
    if (CpuFeatures().Sse2) score = FilterScoreSse2(candidate, j, length);
#endif
    for (; j < length; ++j)
        score += (candidate[j] == candidate[j - 1]) | (candidate[j] == candidate[j - 2]);
    return score;
}

uint8_t TChunkIDAT::ChooseFilter() {
    const uint8_t filters = OwnerImage->EncodeFilters & AllFilterTypes;
    const int32_t n = ScanlineBytes;
    const int32_t d = PixelBytes;
    const uint8_t* raw = RawRow;
    const uint8_t* prev = FilterRows[0];

    if (filters & pfSub) FilterSub(raw, FilterRows[ftSub], n, d);
    if (filters & pfUp) FilterUp(raw, prev, FilterRows[ftUp], n);
    if (filters & pfAverage) FilterAverage(raw, prev, FilterRows[ftAverage], n, d);
    if (filters & pfPaeth) FilterPaeth(raw, prev, FilterRows[ftPaeth], n, d);

    // Entry 0 becomes the raw row: the None candidate, and the previous row
    // of the next call. Exchanging the two buffers saves copying the row;
    // RawRow now holds the old previous row, which the next packing replaces.
    std::swap(RawRow, FilterRows[0]);

    if ((filters & ~pfNone) == 0) return ftNone;
    if (IsSingleType(filters)) return TypeOfSingle(filters);

    uint8_t best = ftNone;
    uint32_t bestScore = 0;
    for (uint8_t type = ftNone; type < FilterTypeCount; ++type) {
        if (!(filters & (1u << type))) continue;
        const uint32_t score = FilterScore(FilterRows[type], n);
        if (score > bestScore) {  // equal scores keep the lower type
            best = type;
            bestScore = score;
        }
    }
    return best;
}
