/*
 * Pulls a mask's rows one at a time, either into a BMP stream or into the pixel storage of a grey
 * PNG object.
 */
#include "app/mask_writers.h"

#include <cstring>
#include <vector>

#include "app/maskextract.h"
#include "app/png_build.h"
#include "toolkit/bmpformat.h"

void WriteBmpMask(TImageMask& mask, TStream* stream) {
    const int width = mask.Width(), height = mask.Height();
    const std::vector<uint8_t> head = BmpFileHeaders(width, height, 24, {});
    stream->WriteBuffer(head.data(), int64_t(head.size()));
    // BMP rows fill whole groups of 4 bytes: width 5 takes 15 bytes and one of padding.
    std::vector<uint8_t> row(size_t(BmpRowBytes(width, 24)), 0);  // the padding stays 0
    for (int y = height - 1; y >= 0; --y) {  // bottom-up, in file order
        SpreadGreyRow(mask.Row(y), width, row.data());
        stream->WriteBuffer(row.data(), int64_t(row.size()));
    }
}

void MakeGreyPng(TImageMask& mask, TPNGObject& png) {
    MakeEmptyPng(png, uint32_t(mask.Width()), uint32_t(mask.Height()), 0);
    // 8-bit grey storage has one byte per pixel, as the mask row does.
    for (int y = 0; y < mask.Height(); ++y) std::memcpy(png.PixelRow(y), mask.Row(y), size_t(mask.Width()));
}
