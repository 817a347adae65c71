/*
 * Builds whole PNG files in memory from pixels given as values. The public functions differ only
 * in the colour type and in how a pixel becomes its bytes; a shared template joins these into
 * rows, and PngBuilder puts IHDR, the unfiltered image data and IEND around them.
 */
#include "support/small_pngs.h"

#include "support/png_builder.h"

namespace testsupport {

namespace {

// An 8-bit file of the colour type whose rows hold the pixels' bytes.
template <class Pixel, class BytesOf>
Bytes EightBitPng(uint8_t colorType, const std::vector<std::vector<Pixel>>& rows, BytesOf bytesOf) {
    std::vector<Bytes> raw;
    for (const auto& row : rows) {
        Bytes bytes;
        for (const Pixel& p : row) {
            const Bytes pixel = bytesOf(p);
            bytes.insert(bytes.end(), pixel.begin(), pixel.end());
        }
        raw.push_back(bytes);
    }
    // The width comes from the first row alone, so there must be at least one row, and the others
    // must match its length.
    return PngBuilder()
        .Ihdr(uint32_t(rows[0].size()), uint32_t(rows.size()), 8, colorType)
        .ImageData(FilterNoneRows(raw))
        .Iend()
        .Build();
}

}  // namespace

Bytes RgbaPng(const std::vector<std::vector<Rgba>>& rows) {
    return EightBitPng(6, rows, [](const Rgba& p) { return Bytes{p.R, p.G, p.B, p.A}; });
}

Bytes GreyAlphaPng(const std::vector<std::vector<std::pair<uint8_t, uint8_t>>>& rows) {
    return EightBitPng(4, rows, [](const std::pair<uint8_t, uint8_t>& p) { return Bytes{p.first, p.second}; });
}

Bytes RgbPng(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    const std::vector<std::vector<Bytes>> rows(size_t(height), std::vector<Bytes>(size_t(width), Bytes{r, g, b}));
    return EightBitPng(2, rows, [](const Bytes& p) { return p; });
}

}  // namespace testsupport
