// Sub, Average and Paeth undone a whole pixel at a time in SIMD registers
// (SSE4.1, used when the processor has it) for pixels of 2 to 8 bytes.
// Every sample sits in a 16-bit lane from load to store, so Paeth's signed
// differences need no widening on the chain that runs from each pixel to
// the next. Consecutive scanlines that use Average or Paeth go side by
// side, each against the one before, so that their chains run at once:
// eight scanlines of 1-byte pixels or four of 2-byte pixels, one per lane
// group, each a pixel behind the one above it (scanlines of the other types
// among them go along), and two scanlines of wider pixels. Each writes
// exactly what the plain filters write.
#include <algorithm>
#include <cstring>

#include "png/core/cpu.h"
#include "png/filter/filter.h"
#include "png/filter/paeth_lanes.h"

#if PNG_X86_SIMD
#include <smmintrin.h>

namespace {

inline bool IsAverageOrPaeth(uint8_t type) { return type == ftAverage || type == ftPaeth; }

// The pixel of Bytes bytes at p, one sample per 16-bit lane. The bytes are
// gathered in a general register: assembling them through memory would
// make every load wait for pieces just stored.
template <int Bytes>
PNG_SSE41 inline __m128i LoadPixel(const uint8_t* p) {
    uint64_t v;
    if constexpr (Bytes == 2) {
        uint16_t x;
        std::memcpy(&x, p, 2);
        v = x;
    } else if constexpr (Bytes == 3) {
        uint16_t x;
        std::memcpy(&x, p, 2);
        v = x | uint64_t(p[2]) << 16;
    } else if constexpr (Bytes == 4) {
        uint32_t x;
        std::memcpy(&x, p, 4);
        v = x;
    } else if constexpr (Bytes == 6) {
        uint32_t x;
        uint16_t y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + 4, 2);
        v = x | uint64_t(y) << 32;
    } else {
        static_assert(Bytes == 8, "pixels of 2, 3, 4, 6 or 8 bytes");
        std::memcpy(&v, p, 8);
    }
    return _mm_cvtepu8_epi16(_mm_cvtsi64_si128(int64_t(v)));
}

// Stores the low byte of each lane (all below 256) as the pixel at p.
template <int Bytes>
PNG_SSE41 inline void StorePixel(uint8_t* p, __m128i pixel) {
    const uint64_t v = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(pixel, pixel)));
    std::memcpy(p, &v, Bytes);
}

// The prediction of filter Type from the left (a), up (b) and upper-left (c)
// neighbours.
template <int Type>
PNG_SSE41 inline __m128i Predict(__m128i a, __m128i b, __m128i c) {
    if constexpr (Type == ftSub) {
        (void)b, (void)c;
        return a;
    } else if constexpr (Type == ftAverage) {
        (void)c;
        return _mm_srli_epi16(_mm_add_epi16(a, b), 1);
    } else {
        static_assert(Type == ftPaeth, "Sub, Average or Paeth");
        return PaethLanes(a, b, c);
    }
}

// The filtered pixel plus its prediction, modulo 256: both below 256 in
// every lane, so adding the bytes leaves each high byte 0.
PNG_SSE41 inline __m128i Reconstruct(__m128i filtered, __m128i prediction) {
    return _mm_add_epi8(filtered, prediction);
}

// One scanline of `whole` bytes of whole pixels; the first pixel's left and
// upper-left neighbours are 0.
template <int Bytes, int Type>
PNG_SSE41 void UnfilterRow(uint8_t* cur, const uint8_t* prev, int32_t whole) {
    __m128i a = _mm_setzero_si128(), c = a;
    for (int32_t i = 0; i < whole; i += Bytes) {
        const __m128i b = LoadPixel<Bytes>(prev + i);
        a = Reconstruct(LoadPixel<Bytes>(cur + i), Predict<Type>(a, b, c));
        StorePixel<Bytes>(cur + i, a);
        c = b;
    }
}

// Two scanlines, the first with filter First against prev, the second with
// filter Second against the first: the pixel just reconstructed in the first
// is the second's up neighbour, still in a register.
template <int Bytes, int First, int Second>
PNG_SSE41 void UnfilterRowPair(uint8_t* first, uint8_t* second, const uint8_t* prev, int32_t whole) {
    __m128i a0 = _mm_setzero_si128(), c0 = a0, a1 = a0, c1 = a0;
    for (int32_t i = 0; i < whole; i += Bytes) {
        const __m128i b0 = LoadPixel<Bytes>(prev + i);
        const __m128i x0 = Reconstruct(LoadPixel<Bytes>(first + i), Predict<First>(a0, b0, c0));
        StorePixel<Bytes>(first + i, x0);
        a1 = Reconstruct(LoadPixel<Bytes>(second + i), Predict<Second>(a1, x0, c1));
        StorePixel<Bytes>(second + i, a1);
        a0 = x0;
        c0 = b0;
        c1 = x0;
    }
}

// ---------------------------------------------------------------- groups
// Rows = 8 / Bytes scanlines fill the eight lanes, scanline k in lanes
// k * Bytes onwards. At step t scanline k does its pixel t - k: its up and
// upper-left neighbours are what scanline k - 1 did in the two steps
// before, one lane group lower (the first scanline's come from prev), its
// left neighbour what it did itself in the step before. base[k] + t * Bytes
// is scanline k's pixel t - k.

// Puts the filtered pixels of the step, one per scanline, into the lanes
// of scanlines K onwards. Checked: skips the scanlines whose pixel t - k
// lies outside 0 to width - 1 (their lanes stay as they are).
template <int Bytes, bool Checked, int K = 0>
PNG_SSE41 inline __m128i GatherPixels(__m128i v, uint8_t* const* base, int32_t t, int32_t width) {
    if constexpr (K == 8 / Bytes) {
        (void)base, (void)t, (void)width;
        return v;
    } else {
        if (!Checked || (t - K >= 0 && t - K < width)) {
            const uint8_t* pixel = base[K] + t * Bytes;
            if constexpr (Bytes == 1)
                v = _mm_insert_epi16(v, pixel[0], K);
            else
                v = _mm_insert_epi32(v, int(pixel[0] | uint32_t(pixel[1]) << 16), K);
        }
        return GatherPixels<Bytes, Checked, K + 1>(v, base, t, width);
    }
}

// Stores the step's reconstructed pixels (lanes below 256).
template <int Bytes, bool Checked>
PNG_SSE41 inline void ScatterPixels(uint8_t* const* base, int32_t t, int32_t width, __m128i pixels) {
    constexpr int Rows = 8 / Bytes;
    const __m128i bytes = _mm_packus_epi16(pixels, pixels);
    const uint64_t v = uint64_t(_mm_cvtsi128_si64(bytes));
    for (int k = 0; k < Rows; ++k) {
        if (Checked && (t - k < 0 || t - k >= width)) continue;
        uint8_t* pixel = base[k] + t * Bytes;
        if constexpr (Bytes == 1) {
            pixel[0] = uint8_t(v >> (8 * k));
        } else {
            const uint16_t x = uint16_t(v >> (16 * k));
            std::memcpy(pixel, &x, 2);
        }
    }
}

// The lanes of the group's scanlines by filter type (None where none is set).
struct TLaneTypes {
    __m128i Average, Paeth, Sub, Up;
};

// The kinds of group besides those of one type (Average or Paeth for all
// scanlines): a mix of the two, any mix, where scanlines of Sub, Up, None or
// the unknown types (their bytes stand as they are) sit among those with
// Average and Paeth, and any mix without Paeth.
constexpr int AverageAndPaeth = 0, AnyMix = -1, AnyMixButPaeth = -2;

// The prediction for every scanline of the group of kind Type.
template <int Type>
PNG_SSE41 inline __m128i PredictMixed(__m128i a, __m128i b, __m128i c, const TLaneTypes& lanes) {
    if constexpr (Type > 0) {
        (void)lanes;
        return Predict<Type>(a, b, c);
    } else {
        const __m128i average = Predict<ftAverage>(a, b, c);
        if constexpr (Type == AverageAndPaeth) {
            return _mm_blendv_epi8(Predict<ftPaeth>(a, b, c), average, lanes.Average);
        } else {
            // Each lane's prediction masked by its type and the rest joined:
            // all but Paeth's part is ready before Paeth is.
            const __m128i others = _mm_or_si128(_mm_and_si128(average, lanes.Average),
                                                _mm_or_si128(_mm_and_si128(a, lanes.Sub), _mm_and_si128(b, lanes.Up)));
            if constexpr (Type == AnyMixButPaeth) return others;
            return _mm_or_si128(_mm_and_si128(Predict<ftPaeth>(a, b, c), lanes.Paeth), others);
        }
    }
}

// One step; x holds what each scanline did in the step before, c the up
// neighbours of that step.
template <int Bytes, int Type, bool Checked>
PNG_SSE41 inline void GroupStep(uint8_t* const* base, const uint8_t* prev, int32_t t, int32_t width, __m128i& x,
                                __m128i& c, const TLaneTypes& lanes) {
    __m128i b = _mm_slli_si128(x, 2 * Bytes);
    if (!Checked || t < width) {
        if constexpr (Bytes == 1) {
            b = _mm_insert_epi16(b, prev[t], 0);
        } else {
            b = _mm_insert_epi16(b, prev[2 * t], 0);
            b = _mm_insert_epi16(b, prev[2 * t + 1], 1);
        }
    }
    // A scanline that has not started gets 0 for its pixel, and all its
    // neighbours are still 0, so it stays 0 until it starts: its left and
    // upper-left neighbours are then 0, as the filters want. What the lanes
    // of finished scanlines hold is never used.
    const __m128i pixels = GatherPixels<Bytes, Checked>(_mm_setzero_si128(), base, t, width);
    const __m128i next = Reconstruct(pixels, PredictMixed<Type>(x, b, c, lanes));
    ScatterPixels<Bytes, Checked>(base, t, width, next);
    x = next;
    c = b;
}

// Four steps of a group of 2-byte pixels at once, all four scanlines within
// their pixels (t from 3 to width - 4): each scanline's filtered pixels of
// the four steps come in one load, are turned from rows into steps, and go
// back out the same way, instead of one pixel per scanline and step.
template <int Type>
PNG_SSE41 inline void GroupBlock(uint8_t* const* base, const uint8_t* prev, int32_t t, __m128i& x, __m128i& c,
                                 const TLaneTypes& lanes) {
    auto load = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base[k] + 2 * t)); };
    const __m128i r01 = _mm_unpacklo_epi16(load(0), load(1)), r23 = _mm_unpacklo_epi16(load(2), load(3));
    const __m128i s01 = _mm_unpacklo_epi32(r01, r23), s23 = _mm_unpackhi_epi32(r01, r23);
    const __m128i filtered[4] = {_mm_cvtepu8_epi16(s01), _mm_cvtepu8_epi16(_mm_unpackhi_epi64(s01, s01)),
                                 _mm_cvtepu8_epi16(s23), _mm_cvtepu8_epi16(_mm_unpackhi_epi64(s23, s23))};
    // The first scanline's up neighbours of the four steps, one per lane pair.
    const __m128i above = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(prev + 2 * t)));
    __m128i done[4];
    for (int j = 0; j < 4; ++j) {
        __m128i fromAbove;
        switch (j) {  // step j's up neighbour in the top lane pair
            case 0: fromAbove = _mm_slli_si128(above, 12); break;
            case 1: fromAbove = _mm_slli_si128(above, 8); break;
            case 2: fromAbove = _mm_slli_si128(above, 4); break;
            default: fromAbove = above; break;
        }
        const __m128i b = _mm_alignr_epi8(x, fromAbove, 12);
        x = done[j] = Reconstruct(filtered[j], PredictMixed<Type>(x, b, c, lanes));
        c = b;
    }
    const __m128i s01Out = _mm_packus_epi16(done[0], done[1]), s23Out = _mm_packus_epi16(done[2], done[3]);
    const __m128i low = _mm_unpacklo_epi16(s01Out, s23Out), high = _mm_unpackhi_epi16(s01Out, s23Out);
    const __m128i rows01 = _mm_unpacklo_epi16(low, high), rows23 = _mm_unpackhi_epi16(low, high);
    auto store = [&](int k, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(base[k] + 2 * t), v); };
    store(0, rows01);
    store(1, _mm_unpackhi_epi64(rows01, rows01));
    store(2, rows23);
    store(3, _mm_unpackhi_epi64(rows23, rows23));
}

template <int Bytes, int Type>
PNG_SSE41 void UnfilterRowGroup(uint8_t* first, int32_t stride, const uint8_t* prev, int32_t whole,
                                const TLaneTypes& lanes) {
    constexpr int Rows = 8 / Bytes;
    const int32_t width = whole / Bytes;
    uint8_t* base[Rows];
    for (int k = 0; k < Rows; ++k) base[k] = first + k * (stride - Bytes);
    __m128i x = _mm_setzero_si128(), c = x;
    int32_t t = 0;
    // The first and last Rows - 1 steps have scanlines not yet started or
    // already finished.
    for (const int32_t head = std::min(Rows - 1, width); t < head; ++t)
        GroupStep<Bytes, Type, true>(base, prev, t, width, x, c, lanes);
    if constexpr (Bytes == 2)
        for (; t + 4 <= width; t += 4) GroupBlock<Type>(base, prev, t, x, c, lanes);
    for (; t < width; ++t) GroupStep<Bytes, Type, false>(base, prev, t, width, x, c, lanes);
    for (; t < width + Rows - 1; ++t) GroupStep<Bytes, Type, true>(base, prev, t, width, x, c, lanes);
}

// Rows scanlines (filter-type bytes first, stride apart): types[k] of
// scanline k.
template <int Bytes>
PNG_SSE41 void UnfilterGroupOfPixelSize(const uint8_t* types, uint8_t* first, int32_t stride, const uint8_t* prev,
                                        int32_t whole) {
    constexpr int Rows = 8 / Bytes;
    int16_t average[8], paeth[8], sub[8], up[8];
    int averages = 0, paeths = 0;
    for (int k = 0; k < Rows; ++k) {
        const uint8_t type = types[k];
        averages += type == ftAverage;
        paeths += type == ftPaeth;
        for (int j = 0; j < Bytes; ++j) {
            average[k * Bytes + j] = int16_t(type == ftAverage ? -1 : 0);
            sub[k * Bytes + j] = int16_t(type == ftSub ? -1 : 0);
            up[k * Bytes + j] = int16_t(type == ftUp ? -1 : 0);
            paeth[k * Bytes + j] = int16_t(type == ftPaeth ? -1 : 0);
        }
    }
    auto load = [](const int16_t* lanes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes)); };
    const TLaneTypes lanes{load(average), load(paeth), load(sub), load(up)};
    auto* run = averages == Rows            ? UnfilterRowGroup<Bytes, ftAverage>
                : paeths == Rows            ? UnfilterRowGroup<Bytes, ftPaeth>
                : averages + paeths == Rows ? UnfilterRowGroup<Bytes, AverageAndPaeth>
                : paeths == 0               ? UnfilterRowGroup<Bytes, AnyMixButPaeth>
                                            : UnfilterRowGroup<Bytes, AnyMix>;
    run(first + 1, stride, prev + 1, whole, lanes);
}

template <int Bytes>
bool UnfilterRowOfPixelSize(uint8_t type, uint8_t* cur, const uint8_t* prev, int32_t whole) {
    switch (type) {
        case ftSub: UnfilterRow<Bytes, ftSub>(cur, prev, whole); return true;
        case ftAverage: UnfilterRow<Bytes, ftAverage>(cur, prev, whole); return true;
        case ftPaeth: UnfilterRow<Bytes, ftPaeth>(cur, prev, whole); return true;
        default: return false;
    }
}

// Average and Paeth only (checked by the caller).
template <int Bytes>
void UnfilterRowPairOfPixelSize(uint8_t first, uint8_t second, uint8_t* cur0, uint8_t* cur1, const uint8_t* prev,
                                int32_t whole) {
    constexpr int A = ftAverage, P = ftPaeth;
    if (first == A)
        (second == A ? UnfilterRowPair<Bytes, A, A> : UnfilterRowPair<Bytes, A, P>)(cur0, cur1, prev, whole);
    else
        (second == A ? UnfilterRowPair<Bytes, P, A> : UnfilterRowPair<Bytes, P, P>)(cur0, cur1, prev, whole);
}

// Pixel sizes with a path here; scanlines must hold whole pixels.
bool HasPath(int32_t scanlineBytes, int32_t pixelBytes) {
    const bool size = pixelBytes == 2 || pixelBytes == 3 || pixelBytes == 4 || pixelBytes == 6 || pixelBytes == 8;
    return size && scanlineBytes % pixelBytes == 0 && CpuFeatures().Sse41;
}

}  // namespace

bool UnfilterScanlineSimd(uint8_t type, uint8_t* cur, const uint8_t* prev, int32_t scanlineBytes,
                          int32_t pixelBytes) {
    if (!HasPath(scanlineBytes, pixelBytes)) return false;
    switch (pixelBytes) {
        case 2: return UnfilterRowOfPixelSize<2>(type, cur, prev, scanlineBytes);
        case 3: return UnfilterRowOfPixelSize<3>(type, cur, prev, scanlineBytes);
        case 4: return UnfilterRowOfPixelSize<4>(type, cur, prev, scanlineBytes);
        case 6: return UnfilterRowOfPixelSize<6>(type, cur, prev, scanlineBytes);
        default: return UnfilterRowOfPixelSize<8>(type, cur, prev, scanlineBytes);
    }
}

bool UnfilterScanlinePair(uint8_t* first, uint8_t* second, const uint8_t* prev, int32_t scanlineBytes,
                          int32_t pixelBytes) {
    const uint8_t type0 = first[0], type1 = second[0];
    if (!IsAverageOrPaeth(type0) || !IsAverageOrPaeth(type1)) return false;
    if (!HasPath(scanlineBytes, pixelBytes)) return false;
    uint8_t* cur0 = first + 1;
    uint8_t* cur1 = second + 1;
    switch (pixelBytes) {
        case 2: UnfilterRowPairOfPixelSize<2>(type0, type1, cur0, cur1, prev + 1, scanlineBytes); break;
        case 3: UnfilterRowPairOfPixelSize<3>(type0, type1, cur0, cur1, prev + 1, scanlineBytes); break;
        case 4: UnfilterRowPairOfPixelSize<4>(type0, type1, cur0, cur1, prev + 1, scanlineBytes); break;
        case 6: UnfilterRowPairOfPixelSize<6>(type0, type1, cur0, cur1, prev + 1, scanlineBytes); break;
        default: UnfilterRowPairOfPixelSize<8>(type0, type1, cur0, cur1, prev + 1, scanlineBytes); break;
    }
    return true;
}

int32_t UnfilterScanlinesAhead(uint8_t* first, int32_t stride, int32_t available, const uint8_t* prev,
                               int32_t scanlineBytes, int32_t pixelBytes) {
    if (const int32_t done = UnfilterWideGroup(first, stride, available, prev, scanlineBytes, pixelBytes)) return done;
    // Groups of 1- and 2-byte pixels (scanlines of whole pixels), where at
    // least half of the group has Average or Paeth: the scanlines of other
    // types among them go along in their lanes, so that a Sub scanline here
    // and there does not send the rows around it one by one.
    if ((pixelBytes == 1 || pixelBytes == 2) && scanlineBytes % pixelBytes == 0 && CpuFeatures().Sse41 &&
        available >= 8 / pixelBytes) {
        const int32_t rows = 8 / pixelBytes;
        uint8_t types[8];
        int32_t slow = 0;
        for (int32_t k = 0; k < rows; ++k) {
            types[k] = first[k * stride];
            slow += IsAverageOrPaeth(types[k]);
        }
        if (2 * slow >= rows) {
            (pixelBytes == 1 ? UnfilterGroupOfPixelSize<1> : UnfilterGroupOfPixelSize<2>)(types, first, stride, prev,
                                                                                       scanlineBytes);
            return rows;
        }
    }
    if (const int32_t done = UnfilterAverageGroup(first, stride, available, prev, scanlineBytes, pixelBytes)) return done;
    if (available >= 2 && UnfilterScanlinePair(first, first + stride, prev, scanlineBytes, pixelBytes)) return 2;
    return 0;
}

#else

bool UnfilterScanlineSimd(uint8_t, uint8_t*, const uint8_t*, int32_t, int32_t) { return false; }
bool UnfilterScanlinePair(uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t) { return false; }
int32_t UnfilterScanlinesAhead(uint8_t*, int32_t, int32_t, const uint8_t*, int32_t, int32_t) { return 0; }

#endif
