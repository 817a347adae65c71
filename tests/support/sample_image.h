// Images made of samples in a test, and the PNG files that hold them:
// filtered with every filter type, plain or Adam7-interlaced.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "support/bytes.h"
#include "support/color_formats.h"

namespace testsupport {

// Height rows of Width * Channels() samples, each of BitDepth bits.
struct SampleImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 8;
    uint8_t ColorType = 0;
    std::vector<uint16_t> Samples;

    int Channels() const { return testsupport::Channels(ColorType); }
    int PixelBytes() const { return std::max(1, Channels() * BitDepth / 8); }
    uint16_t At(uint32_t x, uint32_t y, int c) const { return Samples[(size_t(y) * Width + x) * Channels() + c]; }
};

// Random samples of the image's bit depth, the same for the same seed.
SampleImage RandomImage(uint32_t width, uint32_t height, uint8_t colorType, uint8_t bitDepth, uint32_t seed);

// Bytes of pseudo-random noise, the same for the same seed.
Bytes NoiseBytes(size_t count, uint32_t seed);

// The scanline of the pixels at columns x0, x0 + step, ... of row y.
Bytes PackedScanline(const SampleImage& image, uint32_t y, uint32_t x0, uint32_t step);

// Raw image data (filter bytes and scanlines), non-interlaced or Adam7; the
// filter of scanline k is filterOf(k), counted over the whole stream.
Bytes RawImageData(const SampleImage& image, bool adam7,
                   const std::function<uint8_t(int)>& filterOf = [](int k) { return uint8_t(k % 5); });

// A complete PNG of the image; the chunks in beforeImageData (whole frames)
// go between the header and the image data, which is split as the builder
// splits it.
Bytes MakePng(const SampleImage& image, bool adam7, const std::vector<size_t>& pieces = {},
              const Bytes& beforeImageData = {});

}  // namespace testsupport
