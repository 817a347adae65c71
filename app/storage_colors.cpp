/*
 * Unpacks stored image rows to blue, green and red bytes, and averages such rows to grey.
 */
#include "app/storage_colors.h"

#include <cstring>

void StorageColorRow(const TPNGObject& image, int y, uint8_t* bgr) {
    const TChunkIHDR* header = image.HeaderChunk();
    const int width = int(header->Width);
    const uint8_t* row = image.PixelRow(y);
    const unsigned bits = header->DibInfo.bmiHeader.biBitCount;
    if (bits == 24) {
        // Only the pixels are copied, not any padding after them.
        std::memcpy(bgr, row, size_t(width) * 3);
        return;
    }
    for (int x = 0; x < width; ++x, bgr += 3) {
        const RGBQUAD& entry = header->DibInfo.bmiColors[StoredCell(row, x, bits)];
        bgr[0] = entry.rgbBlue;
        bgr[1] = entry.rgbGreen;
        bgr[2] = entry.rgbRed;
    }
}

void GreyOfColorRow(const uint8_t* bgr, int width, uint8_t* grey) {
    // Adding 1 rounds to nearest: a sum of 5 gives 2, a sum of 4 gives 1. The largest, 766 / 3, is
    // still 255.
    for (int x = 0; x < width; ++x, bgr += 3) grey[x] = uint8_t((bgr[0] + bgr[1] + bgr[2] + 1) / 3);
}
