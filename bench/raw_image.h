// An image in the PNG standard's own row layout (samples big-endian, in
// file order, sub-byte values packed), as libpng reads it without any
// transformation and as an encoder takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RawImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colorType = 0;
    uint8_t interlace = 0;
    size_t rowBytes = 0;
    std::vector<uint8_t> pixels;        // height rows of rowBytes, top-down
    std::vector<uint8_t> palette;       // red, green, blue per entry
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette image
    bool hasKeyColor = false;           // tRNS of a grey or RGB image
    uint16_t keyGray = 0, keyRed = 0, keyGreen = 0, keyBlue = 0;
};

// Decodes a PNG file with libpng into its raw rows. False, with libpng's
// message, on failure.
bool ReadRawImage(const uint8_t* data, size_t size, RawImage& image, std::string& error);

// What the component writes for an image it read: its storage keeps the
// high byte of each 16-bit sample, and it writes that byte followed by 0.
// Zeroes the low byte of every 16-bit sample.
void KeepHighBytesOnly(RawImage& image);
