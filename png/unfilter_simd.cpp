// Sub, Average and Paeth undone a whole pixel at a time in SIMD registers
// (SSE4.1, used when the processor has it) for pixels of 2 to 8 bytes.
// Every sample sits in a 16-bit lane from load to store, so Paeth's signed
// differences need no widening on the chain that runs from each pixel to
// the next. Two consecutive scanlines that both use Average or Paeth go side
// by side, the second against the first, so that two such chains run at
// once. Each writes exactly what the plain filters write.
#include <cstring>

#include "png/pngdecode.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <smmintrin.h>

namespace {

#define PNG_SSE41 __attribute__((target("sse4.1")))

bool HasSse41() {
    static const bool sse41 = __builtin_cpu_supports("sse4.1");
    return sse41;
}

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
    if constexpr (Type == 1) {
        (void)b, (void)c;
        return a;
    } else if constexpr (Type == 3) {
        (void)c;
        return _mm_srli_epi16(_mm_add_epi16(a, b), 1);
    } else {
        static_assert(Type == 4, "Sub, Average or Paeth");
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i pa = _mm_abs_epi16(bc), pb = _mm_abs_epi16(ac);
        const __m128i pc = _mm_abs_epi16(_mm_add_epi16(bc, ac));
        const __m128i nearer = _mm_blendv_epi8(a, b, _mm_cmplt_epi16(pb, pa));
        return _mm_blendv_epi8(nearer, c, _mm_cmplt_epi16(pc, _mm_min_epi16(pa, pb)));
    }
}

// The filtered pixel plus its prediction, modulo 256.
PNG_SSE41 inline __m128i Reconstruct(__m128i filtered, __m128i prediction) {
    return _mm_and_si128(_mm_add_epi16(filtered, prediction), _mm_set1_epi16(0xFF));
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

template <int Bytes>
bool UnfilterRowOfPixelSize(uint8_t type, uint8_t* cur, const uint8_t* prev, int32_t whole) {
    switch (type) {
        case 1: UnfilterRow<Bytes, 1>(cur, prev, whole); return true;
        case 3: UnfilterRow<Bytes, 3>(cur, prev, whole); return true;
        case 4: UnfilterRow<Bytes, 4>(cur, prev, whole); return true;
        default: return false;
    }
}

// Types 3 and 4 only (checked by the caller).
template <int Bytes>
void UnfilterRowPairOfPixelSize(uint8_t first, uint8_t second, uint8_t* cur0, uint8_t* cur1, const uint8_t* prev,
                                int32_t whole) {
    if (first == 3)
        (second == 3 ? UnfilterRowPair<Bytes, 3, 3> : UnfilterRowPair<Bytes, 3, 4>)(cur0, cur1, prev, whole);
    else
        (second == 3 ? UnfilterRowPair<Bytes, 4, 3> : UnfilterRowPair<Bytes, 4, 4>)(cur0, cur1, prev, whole);
}

// Pixel sizes with a path here; scanlines must hold whole pixels.
bool HasPath(int32_t scanlineBytes, int32_t pixelBytes) {
    const bool size = pixelBytes == 2 || pixelBytes == 3 || pixelBytes == 4 || pixelBytes == 6 || pixelBytes == 8;
    return size && scanlineBytes % pixelBytes == 0 && HasSse41();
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
    if ((type0 != 3 && type0 != 4) || (type1 != 3 && type1 != 4)) return false;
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

#else

bool UnfilterScanlineSimd(uint8_t, uint8_t*, const uint8_t*, int32_t, int32_t) { return false; }
bool UnfilterScanlinePair(uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t) { return false; }

#endif
