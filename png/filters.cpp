// Row geometry and the five row filters of the PNG standard, shared by the
// decoder and the encoder, and the Adam7 pass tables.
#include <cstdlib>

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

// Each filter runs in two stretches: the first PixelBytes bytes, whose left
// and upper-left neighbours are 0, and the rest.
void TChunkIDAT::Unfilter() {
    uint8_t* cur = RowBuffers[CurrentRow] + 1;
    const uint8_t* prev = RowBuffers[1 - CurrentRow] + 1;
    const int32_t n = ScanlineBytes;
    const int32_t bpp = PixelBytes < n ? PixelBytes : n;
    int32_t i;
    switch (RowBuffers[CurrentRow][0]) {
        case 1:  // Sub
            for (i = bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + cur[i - PixelBytes]);
            break;
        case 2:  // Up
            for (i = 0; i < n; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
            break;
        case 3:  // Average
            for (i = 0; i < bpp; ++i) cur[i] = uint8_t(cur[i] + (prev[i] >> 1));
            for (; i < n; ++i)
                cur[i] = uint8_t(cur[i] + ((unsigned(prev[i]) + cur[i - PixelBytes]) >> 1));
            break;
        case 4:  // Paeth; with left = upper-left = 0 the predictor is up
            for (i = 0; i < bpp; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
            for (; i < n; ++i)
                cur[i] = uint8_t(cur[i] + PaethPredictor(cur[i - PixelBytes], prev[i],
                                                          prev[i - PixelBytes]));
            break;
        default:  // None, and types above 4: the bytes stand as they are
            break;
    }
}
