// Row geometry and the five row filters of the PNG standard, shared by the
// decoder and the encoder, and the Adam7 pass tables.
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "png/pngimage.h"

const uint8_t PassRowStart[7] = {0, 0, 4, 0, 2, 0, 1};
const uint8_t PassColumnStart[7] = {0, 4, 0, 2, 0, 1, 0};
const uint8_t PassRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
const uint8_t PassColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};
const uint8_t SampleMask[9] = {0, 1, 3, 0, 15, 0, 0, 0, 255};
const uint8_t FirstShift[9] = {0, 7, 6, 0, 4, 0, 0, 0, 0};

int32_t ScanlineLength(int32_t width, uint8_t colorType, uint8_t bitDepth) {
    switch (colorType) {
        case 0:
        case 3: return (width * bitDepth + 7) / 8;
        case 2: return width * bitDepth * 3 / 8;
        case 4: return width * bitDepth * 2 / 8;
        case 6: return width * bitDepth * 4 / 8;
        default: return 0;
    }
}

void TPNGObject::RowGeometry(int32_t& scanlineBytes, int32_t& pixelBytes) const {
    scanlineBytes = 0;
    pixelBytes = 0;
    if (!HasHeader()) return;
    const TChunkIHDR* header = HeaderChunk();
    const uint8_t depth = header->BitDepth;
    scanlineBytes = ScanlineLength(int32_t(header->Width), header->ColorType, depth);
    const bool wide = depth == 8 || depth == 16;
    switch (header->ColorType) {
        case 0:
            if (depth == 16) pixelBytes = 2;
            else if (depth == 1 || depth == 2 || depth == 4 || depth == 8) pixelBytes = 1;
            break;
        case 3: pixelBytes = 1; break;
        case 2: pixelBytes = wide ? depth * 3 / 8 : 0; break;
        case 4: pixelBytes = wide ? depth * 2 / 8 : 0; break;
        case 6: pixelBytes = wide ? depth * 4 / 8 : 0; break;
        default: break;
    }
}

uint8_t PaethPredictor(uint8_t left, uint8_t up, uint8_t upperLeft) {
    const int a = left, b = up, c = upperLeft;
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return left;
    if (pb <= pc) return up;
    return upperLeft;
}

namespace {

// The Paeth choice without branches (compilers turn the usual ternaries into
// jumps, which random data mispredicts): the same result as PaethPredictor.
inline uint8_t PaethBranchFree(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int useB = -int(pb < pa);  // all ones where up is nearer than left
    const int p = a ^ ((a ^ b) & useB);
    const int nearest = pa ^ ((pa ^ pb) & useB);
    const int useC = -int(pc < nearest);
    return uint8_t(p ^ ((p ^ c) & useC));
}

// Sub, Average and Paeth for pixels of Bpp bytes, one channel after another
// within each pixel: the left and upper-left neighbours of every channel stay
// in registers (0 for the first pixel, which gives each filter's rule for
// it), so each channel's chain does not go through memory. The bytes of a
// last partial pixel (none for valid scanlines) go byte by byte.
template <int Bpp>
void UnfilterChannels(uint8_t type, uint8_t* cur, const uint8_t* prev, int32_t n) {
    int a[Bpp] = {}, c[Bpp] = {};
    const int32_t whole = n / Bpp * Bpp;
    int32_t i = 0;
    switch (type) {
        case 1:
            for (; i < whole; i += Bpp)
                for (int k = 0; k < Bpp; ++k) cur[i + k] = uint8_t(a[k] = uint8_t(cur[i + k] + a[k]));
            break;
        case 3:
            for (; i < whole; i += Bpp)
                for (int k = 0; k < Bpp; ++k)
                    cur[i + k] = uint8_t(a[k] = uint8_t(cur[i + k] + ((a[k] + prev[i + k]) >> 1)));
            break;
        case 4:
            for (; i < whole; i += Bpp)
                for (int k = 0; k < Bpp; ++k) {
                    const int b = prev[i + k];
                    cur[i + k] = uint8_t(a[k] = uint8_t(cur[i + k] + PaethBranchFree(a[k], b, c[k])));
                    c[k] = b;
                }
            break;
        default: return;
    }
    for (; i < n; ++i) {
        const int left = i >= Bpp ? cur[i - Bpp] : 0, up = prev[i], upLeft = i >= Bpp ? prev[i - Bpp] : 0;
        if (type == 1) cur[i] = uint8_t(cur[i] + left);
        else if (type == 3) cur[i] = uint8_t(cur[i] + ((up + left) >> 1));
        else cur[i] = uint8_t(cur[i] + PaethBranchFree(left, up, upLeft));
    }
}

// The filters for any pixel size, byte by byte. The first bpp bytes have
// left and upper-left neighbours 0.
void UnfilterBytes(uint8_t type, uint8_t* cur, const uint8_t* prev, int32_t n, int32_t bpp) {
    const int32_t first = bpp < n ? bpp : n;
    int32_t i;
    switch (type) {
        case 1:  // Sub
            for (i = first; i < n; ++i) cur[i] = uint8_t(cur[i] + cur[i - bpp]);
            break;
        case 3:  // Average
            for (i = 0; i < first; ++i) cur[i] = uint8_t(cur[i] + (prev[i] >> 1));
            for (; i < n; ++i) cur[i] = uint8_t(cur[i] + ((unsigned(prev[i]) + cur[i - bpp]) >> 1));
            break;
        case 4:  // Paeth; with left = upper-left = 0 the predictor is up
            for (i = 0; i < first; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
            for (; i < n; ++i) cur[i] = uint8_t(cur[i] + PaethBranchFree(cur[i - bpp], prev[i], prev[i - bpp]));
            break;
        default: break;
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// One pixel of Bytes bytes (up to 8) in the low bytes of a register.
template <int Bytes>
inline __m128i LoadPixel(const uint8_t* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, Bytes);
    return _mm_cvtsi64_si128(int64_t(v));
}

template <int Bytes>
inline void StorePixel(uint8_t* p, __m128i x) {
    const uint64_t v = uint64_t(_mm_cvtsi128_si64(x));
    std::memcpy(p, &v, Bytes);
}

inline __m128i Abs16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// Sub, Average and Paeth one pixel at a time, all its bytes at once; the
// whole pixels only, the bytes of a last partial pixel (none for valid
// scanlines) byte by byte.
template <int Bytes>
void UnfilterPixels(uint8_t type, uint8_t* cur, const uint8_t* prev, int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    const int32_t whole = n / Bytes * Bytes;
    __m128i a = zero, c = zero;  // left and upper-left, 8 bits (Sub, Average) or 16 bits (Paeth)
    int32_t i = 0;
    switch (type) {
        case 1:  // Sub
            for (; i < whole; i += Bytes) {
                a = _mm_add_epi8(LoadPixel<Bytes>(cur + i), a);
                StorePixel<Bytes>(cur + i, a);
            }
            break;
        case 3: {  // Average: (a + b) >> 1 is the rounded-up average less the carried bit
            const __m128i one = _mm_set1_epi8(1);
            for (; i < whole; i += Bytes) {
                const __m128i b = LoadPixel<Bytes>(prev + i);
                const __m128i avg = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
                a = _mm_add_epi8(LoadPixel<Bytes>(cur + i), avg);
                StorePixel<Bytes>(cur + i, a);
            }
            break;
        }
        case 4:  // Paeth, in 16-bit lanes
            for (; i < whole; i += Bytes) {
                const __m128i b = _mm_unpacklo_epi8(LoadPixel<Bytes>(prev + i), zero);
                const __m128i bc = _mm_sub_epi16(b, c);
                const __m128i ac = _mm_sub_epi16(a, c);
                __m128i pa = Abs16(bc);
                const __m128i pb = Abs16(ac);
                const __m128i pc = Abs16(_mm_add_epi16(bc, ac));
                const __m128i bBetter = _mm_cmplt_epi16(pb, pa);
                __m128i p = Select(bBetter, b, a);
                pa = _mm_min_epi16(pa, pb);
                p = Select(_mm_cmplt_epi16(pc, pa), c, p);
                const __m128i x = _mm_add_epi8(LoadPixel<Bytes>(cur + i), _mm_packus_epi16(p, zero));
                StorePixel<Bytes>(cur + i, x);
                a = _mm_unpacklo_epi8(x, zero);
                c = b;
            }
            break;
        default: return;
    }
    if (i < n) {
        // A partial pixel: finish byte by byte (its left neighbours exist).
        for (; i < n; ++i) {
            const int left = cur[i - Bytes], up = prev[i], upLeft = prev[i - Bytes];
            if (type == 1) cur[i] = uint8_t(cur[i] + left);
            else if (type == 3) cur[i] = uint8_t(cur[i] + ((up + left) >> 1));
            else cur[i] = uint8_t(cur[i] + PaethBranchFree(left, up, upLeft));
        }
    }
}

// The Average (Type 3) or Paeth (Type 4) prediction of one pixel from its
// left, up and upper-left neighbours, all as bytes in the low lanes.
template <int Type>
inline __m128i PredictPixel(__m128i a, __m128i b, __m128i c) {
    if (Type == 3) {
        // (a + b) >> 1 is the rounded-up average less the carried bit
        return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
    }
    // Paeth, in 16-bit lanes
    const __m128i zero = _mm_setzero_si128();
    a = _mm_unpacklo_epi8(a, zero);
    b = _mm_unpacklo_epi8(b, zero);
    c = _mm_unpacklo_epi8(c, zero);
    const __m128i bc = _mm_sub_epi16(b, c);
    const __m128i ac = _mm_sub_epi16(a, c);
    __m128i pa = Abs16(bc);
    const __m128i pb = Abs16(ac);
    const __m128i pc = Abs16(_mm_add_epi16(bc, ac));
    const __m128i p = Select(_mm_cmplt_epi16(pb, pa), b, a);
    pa = _mm_min_epi16(pa, pb);
    return _mm_packus_epi16(Select(_mm_cmplt_epi16(pc, pa), c, p), zero);
}

// Average and Paeth carry a chain from pixel to pixel that keeps the
// processor waiting; two scanlines unfiltered side by side, the second
// against the first, run two chains at once. The pixel just unfiltered in
// the first scanline is the second's up neighbour, still in a register. The
// first scanline has filter type First, the second Second; `whole` bytes of
// whole pixels. (For 1-, 2-, 3- and 6-byte pixels the channel loop is as
// fast: it runs the channels' chains side by side already.)
template <int Bytes, int First, int Second>
void UnfilterPixelPairs(uint8_t* first, uint8_t* second, const uint8_t* prev, int32_t whole) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a0 = zero, c0 = zero, a1 = zero, c1 = zero;
    for (int32_t i = 0; i < whole; i += Bytes) {
        const __m128i b0 = LoadPixel<Bytes>(prev + i);
        const __m128i x0 = _mm_add_epi8(LoadPixel<Bytes>(first + i), PredictPixel<First>(a0, b0, c0));
        StorePixel<Bytes>(first + i, x0);
        const __m128i x1 = _mm_add_epi8(LoadPixel<Bytes>(second + i), PredictPixel<Second>(a1, x0, c1));
        StorePixel<Bytes>(second + i, x1);
        a0 = x0;
        c0 = b0;
        a1 = x1;
        c1 = x0;
    }
}

template <int Bytes>
void UnfilterPairOfTypes(uint8_t first, uint8_t second, uint8_t* cur0, uint8_t* cur1, const uint8_t* prev,
                         int32_t whole) {
    if (first == 3)
        (second == 3 ? UnfilterPixelPairs<Bytes, 3, 3> : UnfilterPixelPairs<Bytes, 3, 4>)(cur0, cur1, prev, whole);
    else
        (second == 3 ? UnfilterPixelPairs<Bytes, 4, 3> : UnfilterPixelPairs<Bytes, 4, 4>)(cur0, cur1, prev, whole);
}
#endif

}  // namespace

bool UnfilterScanlinePair(uint8_t* first, uint8_t* second, const uint8_t* prev, int32_t scanlineBytes,
                          int32_t pixelBytes) {
#if defined(__SSE2__) && defined(__x86_64__)
    const uint8_t type0 = first[0], type1 = second[0];
    if ((type0 != 3 && type0 != 4) || (type1 != 3 && type1 != 4)) return false;
    // Scanlines that hold whole pixels.
    if (scanlineBytes % pixelBytes != 0) return false;
    switch (pixelBytes) {
        case 4: UnfilterPairOfTypes<4>(type0, type1, first + 1, second + 1, prev + 1, scanlineBytes); return true;
        case 8: UnfilterPairOfTypes<8>(type0, type1, first + 1, second + 1, prev + 1, scanlineBytes); return true;
        default: return false;
    }
#else
    (void)first, (void)second, (void)prev, (void)scanlineBytes, (void)pixelBytes;
    return false;
#endif
}

void TChunkIDAT::Unfilter() {
    uint8_t* cur = RowBuffers[CurrentRow] + 1;
    const uint8_t* prev = RowBuffers[1 - CurrentRow] + 1;
    const int32_t n = ScanlineBytes;
    const uint8_t type = RowBuffers[CurrentRow][0];
    if (type == 2) {  // Up
        for (int32_t i = 0; i < n; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
        return;
    }
    // None, and types above 4: the bytes stand as they are.
    if (type != 1 && type != 3 && type != 4) return;
    // Whole pixels in a register pay off for 4 and 8 bytes; for 3 and 6 the
    // channel loop, whose channels run side by side, is faster.
    switch (PixelBytes < n ? PixelBytes : 0) {
        case 1: UnfilterChannels<1>(type, cur, prev, n); break;
        case 2: UnfilterChannels<2>(type, cur, prev, n); break;
        case 3: UnfilterChannels<3>(type, cur, prev, n); break;
        case 6: UnfilterChannels<6>(type, cur, prev, n); break;
#if defined(__SSE2__) && defined(__x86_64__)
        case 4: UnfilterPixels<4>(type, cur, prev, n); break;
        case 8: UnfilterPixels<8>(type, cur, prev, n); break;
#endif
        default: UnfilterBytes(type, cur, prev, n, PixelBytes); break;
    }
}
