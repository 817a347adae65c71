// Groups of eight scanlines of 2-byte pixels (16-bit grey, 8-bit grey with
// alpha) undone side by side in one 256-bit register (AVX2, used when the
// processor has it): scanline k in 16-bit lanes 2k and 2k + 1, the first
// four in the low half, the last four in the high half. As in the groups of
// four (unfilter_simd.cpp) each scanline runs a pixel behind the one above
// it; the high half runs one more step behind, so that the up neighbours it
// takes from the low half are two steps old and moving them across the
// halves stays off the chain from each step to the next. Scanlines of any
// filter type go along. Writes exactly what the plain filters write.
#include <cstring>

#include "png/core/cpu.h"
#include "png/filter/filter.h"

#if PNG_X86_SIMD
#include <immintrin.h>

namespace {

#define PNG_AVX2 PNG_TARGET("avx2")

constexpr int Rows = 8;

// The lanes of the group's scanlines by filter type (None where none is set).
struct TWideLaneTypes {
    __m256i Average, Paeth, Sub, Up;
};

// The prediction for every lane from its left (a), up (b) and upper-left (c)
// neighbours, each lane's by its type; WithPaeth: some scanline has Paeth.
template <bool WithPaeth>
PNG_AVX2 inline __m256i PredictWide(__m256i a, __m256i b, __m256i c, const TWideLaneTypes& lanes) {
    const __m256i average = _mm256_srli_epi16(_mm256_add_epi16(a, b), 1);
    // Each lane's prediction masked by its type and the rest joined: all but
    // Paeth's part is ready before Paeth is.
    const __m256i others = _mm256_or_si256(
        _mm256_and_si256(average, lanes.Average),
        _mm256_or_si256(_mm256_and_si256(a, lanes.Sub), _mm256_and_si256(b, lanes.Up)));
    if constexpr (!WithPaeth) {
        (void)c;
        return others;
    } else {
        const __m256i bc = _mm256_sub_epi16(b, c), ac = _mm256_sub_epi16(a, c);
        const __m256i pa = _mm256_abs_epi16(bc), pb = _mm256_abs_epi16(ac);
        const __m256i pc = _mm256_abs_epi16(_mm256_add_epi16(bc, ac));
        const __m256i nearer = _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi16(pa, pb));
        const __m256i paeth = _mm256_blendv_epi8(nearer, c, _mm256_cmpgt_epi16(_mm256_min_epi16(pa, pb), pc));
        return _mm256_or_si256(_mm256_and_si256(paeth, lanes.Paeth), others);
    }
}

// The scanlines' state between steps: x what each did in the step before
// (its left neighbour now), older what each did the step before that, c the
// up neighbours of the step before (the upper-left ones now).
struct TWideState {
    __m256i X, Older, C;
};

// One step from the filtered pixels of all scanlines; above holds the first
// scanline's up neighbour in its top lane pair. Returns the reconstructed
// pixels (every lane below 256, so the sum is taken bytewise).
template <bool WithPaeth>
PNG_AVX2 inline __m256i WideStep(__m256i filtered, __m128i above, TWideState& s, const TWideLaneTypes& lanes) {
    // Below each half's lowest scanline: the first one's up neighbour, and
    // what the fourth did two steps before.
    const __m256i below = _mm256_inserti128_si256(_mm256_castsi128_si256(above), _mm256_castsi256_si128(s.Older), 1);
    const __m256i b = _mm256_alignr_epi8(s.X, below, 12);
    const __m256i next = _mm256_add_epi8(filtered, PredictWide<WithPaeth>(s.X, b, s.C, lanes));
    s.Older = s.X;
    s.X = next;
    s.C = b;
    return next;
}

// The step at t of scanline k is its pixel t - Lag(k).
constexpr int32_t Lag(int k) { return k < 4 ? k : k + 1; }

// A step where some scanlines have not started or have finished: pixel by
// pixel, those outside 0 to width - 1 reading 0 and storing nothing. A
// scanline that has not started stays 0 (all its neighbours are still 0),
// so its first pixel finds left and upper-left neighbours 0, as the filters
// want; what the lanes of finished scanlines hold is never used.
template <bool WithPaeth>
PNG_AVX2 void EdgeStep(uint8_t* const* rows, const uint8_t* prev, int32_t t, int32_t width, TWideState& s,
                       const TWideLaneTypes& lanes) {
    alignas(32) uint16_t lanesIn[16] = {}, lanesOut[16];
    for (int k = 0; k < Rows; ++k) {
        const int32_t i = t - Lag(k);
        if (i >= 0 && i < width) {
            lanesIn[2 * k] = rows[k][2 * i];
            lanesIn[2 * k + 1] = rows[k][2 * i + 1];
        }
    }
    __m128i above = _mm_setzero_si128();
    if (t < width) above = _mm_insert_epi16(_mm_insert_epi16(above, prev[2 * t], 6), prev[2 * t + 1], 7);
    const __m256i next =
        WideStep<WithPaeth>(_mm256_load_si256(reinterpret_cast<const __m256i*>(lanesIn)), above, s, lanes);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanesOut), next);
    for (int k = 0; k < Rows; ++k) {
        const int32_t i = t - Lag(k);
        if (i >= 0 && i < width) {
            rows[k][2 * i] = uint8_t(lanesOut[2 * k]);
            rows[k][2 * i + 1] = uint8_t(lanesOut[2 * k + 1]);
        }
    }
}

// Scanline k's pixels of the four steps from t (8 bytes).
PNG_AVX2 inline __m128i LoadStepPixels(uint8_t* const* rows, int k, int32_t t) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[k] + 2 * (t - Lag(k))));
}

// Stores the pixels of the four steps from t of scanlines k (low 8 bytes of
// pair) and k + 1 (high 8 bytes).
PNG_AVX2 inline void StoreStepPixels(uint8_t* const* rows, int k, int32_t t, __m128i pair) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rows[k] + 2 * (t - Lag(k))), pair);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rows[k + 1] + 2 * (t - Lag(k + 1))), _mm_unpackhi_epi64(pair, pair));
}

// Four steps from t where every scanline is within its pixels (t from 8 to
// width - 4): each scanline's filtered pixels of the four steps come in one
// load, scanlines k and k + 4 in the two halves, are turned from scanlines
// into steps, and go back out the same way.
template <bool WithPaeth>
PNG_AVX2 void WideBlock(uint8_t* const* rows, const uint8_t* prev, int32_t t, TWideState& s,
                        const TWideLaneTypes& lanes) {
    // Scanline k's four pixels of the steps, and those of scanline k + 4.
    __m256i pixels[4];
    for (int k = 0; k < 4; ++k)
        pixels[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadStepPixels(rows, k, t)),
                                            LoadStepPixels(rows, k + 4, t), 1);
    const __m256i r01 = _mm256_unpacklo_epi16(pixels[0], pixels[1]);
    const __m256i r23 = _mm256_unpacklo_epi16(pixels[2], pixels[3]);
    const __m256i s01 = _mm256_unpacklo_epi32(r01, r23), s23 = _mm256_unpackhi_epi32(r01, r23);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i filtered[4] = {_mm256_unpacklo_epi8(s01, zero), _mm256_unpackhi_epi8(s01, zero),
                                 _mm256_unpacklo_epi8(s23, zero), _mm256_unpackhi_epi8(s23, zero)};
    // The first scanline's up neighbours of the four steps, one per lane pair.
    const __m128i above = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(prev + 2 * t)));
    const __m256i done0 = WideStep<WithPaeth>(filtered[0], _mm_slli_si128(above, 12), s, lanes);
    const __m256i done1 = WideStep<WithPaeth>(filtered[1], _mm_slli_si128(above, 8), s, lanes);
    const __m256i done2 = WideStep<WithPaeth>(filtered[2], _mm_slli_si128(above, 4), s, lanes);
    const __m256i done3 = WideStep<WithPaeth>(filtered[3], above, s, lanes);
    const __m256i out01 = _mm256_packus_epi16(done0, done1), out23 = _mm256_packus_epi16(done2, done3);
    const __m256i low = _mm256_unpacklo_epi16(out01, out23), high = _mm256_unpackhi_epi16(out01, out23);
    const __m256i rows01 = _mm256_unpacklo_epi16(low, high), rows23 = _mm256_unpackhi_epi16(low, high);
    StoreStepPixels(rows, 0, t, _mm256_castsi256_si128(rows01));
    StoreStepPixels(rows, 2, t, _mm256_castsi256_si128(rows23));
    StoreStepPixels(rows, 4, t, _mm256_extracti128_si256(rows01, 1));
    StoreStepPixels(rows, 6, t, _mm256_extracti128_si256(rows23, 1));
}

template <bool WithPaeth>
PNG_AVX2 void WideGroup(uint8_t* const* rows, const uint8_t* prev, int32_t width, const TWideLaneTypes& lanes) {
    const __m256i zero = _mm256_setzero_si256();
    TWideState s{zero, zero, zero};
    constexpr int32_t Start = Lag(Rows - 1);  // the step where the last scanline starts
    int32_t t = 0;
    for (; t < Start && t < width + Start; ++t) EdgeStep<WithPaeth>(rows, prev, t, width, s, lanes);
    for (; t + 4 <= width; t += 4) WideBlock<WithPaeth>(rows, prev, t, s, lanes);
    for (; t < width + Start; ++t) EdgeStep<WithPaeth>(rows, prev, t, width, s, lanes);
}

PNG_AVX2 inline __m256i LoadLanes(const int16_t* lanes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
}

// Rows scanlines (filter-type bytes first, stride apart) of width pixels:
// types[k] of scanline k.
PNG_AVX2 void UnfilterGroupOfTypes(const uint8_t* types, uint8_t* first, int32_t stride, const uint8_t* prev,
                                   int32_t width) {
    int16_t average[16], paeth[16], sub[16], up[16];
    bool withPaeth = false;
    uint8_t* rows[Rows];
    for (int k = 0; k < Rows; ++k) {
        const uint8_t type = types[k];
        withPaeth |= type == ftPaeth;
        rows[k] = first + k * stride + 1;
        for (int j = 0; j < 2; ++j) {
            average[2 * k + j] = int16_t(type == ftAverage ? -1 : 0);
            paeth[2 * k + j] = int16_t(type == ftPaeth ? -1 : 0);
            sub[2 * k + j] = int16_t(type == ftSub ? -1 : 0);
            up[2 * k + j] = int16_t(type == ftUp ? -1 : 0);
        }
    }
    const TWideLaneTypes lanes{LoadLanes(average), LoadLanes(paeth), LoadLanes(sub), LoadLanes(up)};
    (withPaeth ? WideGroup<true> : WideGroup<false>)(rows, prev, width, lanes);
}

}  // namespace

int32_t UnfilterWideGroup(uint8_t* first, int32_t stride, int32_t available, const uint8_t* prev,
                          int32_t scanlineBytes, int32_t pixelBytes) {
    if (pixelBytes != 2 || scanlineBytes % 2 != 0 || available < Rows || !CpuFeatures().Avx2) return 0;
    uint8_t types[Rows];
    int32_t slow = 0;
    for (int k = 0; k < Rows; ++k) {
        types[k] = first[k * stride];
        slow += types[k] == ftAverage || types[k] == ftPaeth;
    }
    if (2 * slow < Rows) return 0;
    UnfilterGroupOfTypes(types, first, stride, prev + 1, scanlineBytes / 2);
    return Rows;
}

#else

int32_t UnfilterWideGroup(uint8_t*, int32_t, int32_t, const uint8_t*, int32_t, int32_t) { return 0; }

#endif
