// Undoing the five filters of the PNG standard for one scanline against the
// one before it: plain loops for every pixel size, the SIMD forms
// (unfilter_simd.cpp) where the processor and the pixel size allow.
#include <cstdlib>
#include <cstring>

#include "png/filter/filter.h"
#include "png/pngimage.h"

namespace {

// The Paeth choice without branches, with a short chain from one pixel to
// the next: the same result as PaethPredictor. For a given up b and
// upper-left c the choice depends on the left neighbour a by regions. With
// b = c it is always a. Otherwise it is a wherever a lies outside the open
// interval between b and 3c - 2b; inside it, b where 2a - (3c - b) is 0 or
// has the sign of b - c, and c elsewhere (what comparing the distances
// |b - c|, |a - c| and |a + b - 2c| comes to, region by region). All but the
// comparisons with a is known before a is, so the processor works it out
// while the previous pixel is still being reconstructed.
inline int PaethByRegions(int a, int b, int c) {
    const int far = 3 * c - 2 * b;
    const int low = b < far ? b : far, high = b < far ? far : b;
    const int negative = -int(b < c);                                 // all ones where b - c < 0
    const int side = ((2 * a - (3 * c - b)) ^ negative) - negative;  // times the sign of b - c
    const int inside = side >= 0 ? b : c;
    return a <= low || a >= high ? a : inside;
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
        case ftSub:
            for (; i < whole; i += Bpp)
                for (int k = 0; k < Bpp; ++k) cur[i + k] = uint8_t(a[k] = uint8_t(cur[i + k] + a[k]));
            break;
        case ftAverage:
            for (; i < whole; i += Bpp)
                for (int k = 0; k < Bpp; ++k)
                    cur[i + k] = uint8_t(a[k] = uint8_t(cur[i + k] + ((a[k] + prev[i + k]) >> 1)));
            break;
        case ftPaeth:
            for (; i < whole; i += Bpp)
                for (int k = 0; k < Bpp; ++k) {
                    const int b = prev[i + k];
                    cur[i + k] = uint8_t(a[k] = uint8_t(cur[i + k] + PaethByRegions(a[k], b, c[k])));
                    c[k] = b;
                }
            break;
        default: return;
    }
    for (; i < n; ++i) {
        const int left = i >= Bpp ? cur[i - Bpp] : 0, up = prev[i], upLeft = i >= Bpp ? prev[i - Bpp] : 0;
        if (type == ftSub) cur[i] = uint8_t(cur[i] + left);
        else if (type == ftAverage) cur[i] = uint8_t(cur[i] + ((up + left) >> 1));
        else cur[i] = uint8_t(cur[i] + PaethByRegions(left, up, upLeft));
    }
}

// The filters for any pixel size, byte by byte. The first bpp bytes have
// left and upper-left neighbours 0.
void UnfilterBytes(uint8_t type, uint8_t* cur, const uint8_t* prev, int32_t n, int32_t bpp) {
    const int32_t first = bpp < n ? bpp : n;
    int32_t i;
    switch (type) {
        case ftSub:
            for (i = first; i < n; ++i) cur[i] = uint8_t(cur[i] + cur[i - bpp]);
            break;
        case ftAverage:
            for (i = 0; i < first; ++i) cur[i] = uint8_t(cur[i] + (prev[i] >> 1));
            for (; i < n; ++i) cur[i] = uint8_t(cur[i] + ((unsigned(prev[i]) + cur[i - bpp]) >> 1));
            break;
        case ftPaeth:  // with left = upper-left = 0 the predictor is up
            for (i = 0; i < first; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
            for (; i < n; ++i) cur[i] = uint8_t(cur[i] + PaethByRegions(cur[i - bpp], prev[i], prev[i - bpp]));
            break;
        default: break;
    }
}

// The first scanline of a run, whose previous scanline counts as all zero:
// Up changes nothing, Paeth predicts the left neighbour as Sub does, and
// Average half of it.
void UnfilterFirstScanline(uint8_t type, uint8_t* cur, int32_t n, int32_t bpp) {
    if (type == ftSub || type == ftPaeth) {
        for (int32_t i = bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + cur[i - bpp]);
    } else if (type == ftAverage) {
        for (int32_t i = bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + (cur[i - bpp] >> 1));
    }
}

// Up: adds the scanline above byte by byte, eight bytes at a time in a
// general register (the high bit of each byte added apart, so no carry
// crosses into the next byte).
void AddUp(uint8_t* cur, const uint8_t* prev, int32_t n) {
    constexpr uint64_t High = 0x8080808080808080u;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, cur + i, 8);
        std::memcpy(&y, prev + i, 8);
        const uint64_t sum = ((x & ~High) + (y & ~High)) ^ ((x ^ y) & High);
        std::memcpy(cur + i, &sum, 8);
    }
    for (; i < n; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
}

}  // namespace

void TChunkIDAT::Unfilter() {
    uint8_t* cur = RowBuffers[CurrentRow] + 1;
    const int32_t n = ScanlineBytes;
    const uint8_t type = RowBuffers[CurrentRow][0];
    if (!RowBuffers[1 - CurrentRow]) {
        UnfilterFirstScanline(type, cur, n, PixelBytes);
        return;
    }
    const uint8_t* prev = RowBuffers[1 - CurrentRow] + 1;
    if (type == ftUp) {
        AddUp(cur, prev, n);
        return;
    }
    // None, and types above 4: the bytes stand as they are.
    if (type != ftSub && type != ftAverage && type != ftPaeth) return;
    if (UnfilterScanlineSimd(type, cur, prev, n, PixelBytes)) return;
    switch (PixelBytes < n ? PixelBytes : 0) {
        case 1: UnfilterChannels<1>(type, cur, prev, n); break;
        case 2: UnfilterChannels<2>(type, cur, prev, n); break;
        case 3: UnfilterChannels<3>(type, cur, prev, n); break;
        case 4: UnfilterChannels<4>(type, cur, prev, n); break;
        case 6: UnfilterChannels<6>(type, cur, prev, n); break;
        case 8: UnfilterChannels<8>(type, cur, prev, n); break;
        default: UnfilterBytes(type, cur, prev, n, PixelBytes); break;
    }
}
