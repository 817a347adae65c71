/*
 * Makes repeatable images and the PNG files that hold them. RandomImage supplies the samples,
 * PackedScanline packs a row of them into bytes, and RawImageData filters these rows pass by pass.
 * MakePng wraps the result in chunks.
 */
#include "support/sample_image.h"

#include "support/adam7.h"
#include "support/png_builder.h"
#include "support/row_filters.h"

namespace testsupport {

SampleImage RandomImage(uint32_t width, uint32_t height, uint8_t colorType, uint8_t bitDepth, uint32_t seed) {
    SampleImage image{width, height, bitDepth, colorType, {}};
    const uint32_t mask = bitDepth == 16 ? 0xFFFF : (1u << bitDepth) - 1;
    image.Samples.resize(size_t(width) * height * image.Channels());
    uint32_t state = seed * 2654435761u + 1;
    for (uint16_t& s : image.Samples) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the sample is taken from
        // bit 8 upwards.
        s = uint16_t((state >> 8) & mask);
    }
    return image;
}

Bytes NoiseBytes(size_t count, uint32_t seed) {
    Bytes bytes(count);
    // Seed 0 starts at 1; from a state of 0 the shifts and xors below would give nothing but
    // zeros.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = uint8_t(state >> 24);
    }
    return bytes;
}

// For width 5, x0 = 1 and step = 2 the columns are 1 and 3.
Bytes PackedScanline(const SampleImage& image, uint32_t y, uint32_t x0, uint32_t step) {
    std::vector<uint16_t> samples;
    for (uint32_t x = x0; x < image.Width; x += step)
        for (int c = 0; c < image.Channels(); ++c) samples.push_back(image.At(x, y, c));
    return PackRow(samples, image.BitDepth);
}

Bytes RawImageData(const SampleImage& image, bool adam7, const std::function<uint8_t(int)>& filterOf) {
    Bytes raw;
    int k = 0;
    for (int pass = 0; pass < (adam7 ? 7 : 1); ++pass) {
        const Pass p = adam7 ? Adam7[pass] : WholeImage;
        if (p.Column >= image.Width) continue;  // an empty pass has no scanlines
        // Starts empty in each pass, so the pass's first scanline is filtered against zeros.
        Bytes prev;
        for (uint32_t y = p.Row; y < image.Height; y += p.RowStep) {
            const Bytes row = PackedScanline(image, y, p.Column, p.ColumnStep);
            const Bytes filtered = FilterScanline(filterOf(k++), row, prev, image.PixelBytes());
            raw.insert(raw.end(), filtered.begin(), filtered.end());
            // The next row is predicted from the unfiltered bytes, which a decoder has restored by
            // then.
            prev = row;
        }
    }
    return raw;
}

// The adam7 flag sets both the header's interlace byte and the order of the rows, which must
// agree.
Bytes MakePng(const SampleImage& image, bool adam7, const std::vector<size_t>& pieces, const Bytes& beforeImageData) {
    return PngBuilder()
        .Ihdr(image.Width, image.Height, image.BitDepth, image.ColorType, adam7 ? 1 : 0)
        .Raw(beforeImageData)
        .ImageData(RawImageData(image, adam7), pieces)
        .Iend()
        .Build();
}

}  // namespace testsupport
