// Row geometry and the five row filters of the PNG standard, shared by the
// decoder and the encoder, and the Adam7 pass tables.
#include <cstdlib>
#include <cstring>

#include "png/pngdecode.h"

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
                    cur[i + k] = uint8_t(a[k] = uint8_t(cur[i + k] + PaethByRegions(a[k], b, c[k])));
                    c[k] = b;
                }
            break;
        default: return;
    }
    for (; i < n; ++i) {
        const int left = i >= Bpp ? cur[i - Bpp] : 0, up = prev[i], upLeft = i >= Bpp ? prev[i - Bpp] : 0;
        if (type == 1) cur[i] = uint8_t(cur[i] + left);
        else if (type == 3) cur[i] = uint8_t(cur[i] + ((up + left) >> 1));
        else cur[i] = uint8_t(cur[i] + PaethByRegions(left, up, upLeft));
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
            for (; i < n; ++i) cur[i] = uint8_t(cur[i] + PaethByRegions(cur[i - bpp], prev[i], prev[i - bpp]));
            break;
        default: break;
    }
}

// The first scanline of a run, whose previous scanline counts as all zero:
// Up changes nothing, Paeth predicts the left neighbour as Sub does, and
// Average half of it.
void UnfilterFirstScanline(uint8_t type, uint8_t* cur, int32_t n, int32_t bpp) {
    if (type == 1 || type == 4) {
        for (int32_t i = bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + cur[i - bpp]);
    } else if (type == 3) {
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
    if (type == 2) {
        AddUp(cur, prev, n);
        return;
    }
    // None, and types above 4: the bytes stand as they are.
    if (type != 1 && type != 3 && type != 4) return;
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
