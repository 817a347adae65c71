// libpng as an independent PNG decoder: the tests' oracle, and the
// benchmark's reader of the images it encodes and of what it wrote. Reads the
// whole file, IEND included, with every CRC checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// How the rows come out.
enum class LibpngRows {
    AsStored,  // the file's samples untouched: sub-byte samples packed, 16-bit big-endian
    Rgba8,     // 8-bit RGBA: palettes expanded, tRNS turned into alpha, 16-bit cut to the high byte, grey spread to RGB
};

struct LibpngImage {
    bool Ok = false;
    std::string Error;  // libpng's message when it refused the file
    std::vector<std::string> Warnings;

    // The header as the file gives it.
    uint32_t Width = 0;
    uint32_t Height = 0;
    int BitDepth = 0;
    int ColorType = 0;
    int Interlace = 0;
    int Channels = 0;  // samples per pixel in the file, by libpng

    // Height rows of RowBytes, top row first, Adam7 undone, laid out as asked.
    size_t RowBytes = 0;
    std::vector<uint8_t> Pixels;

    std::vector<uint8_t> Palette;       // red, green, blue of each entry
    std::vector<uint8_t> PaletteAlpha;  // the tRNS entries of a palette image
    bool HasKeyColor = false;           // a tRNS key of a grey or RGB image
    uint16_t KeyGray = 0, KeyRed = 0, KeyGreen = 0, KeyBlue = 0;

    // libpng took a tRNS chunk for the image.
    bool HasTransparencyChunk() const { return !PaletteAlpha.empty() || HasKeyColor; }

    const uint8_t* Row(uint32_t y) const { return Pixels.data() + RowBytes * y; }
    // Rows as stored: sample c of pixel (x, y) at its full bit depth, and all
    // the samples of row y.
    uint16_t Sample(uint32_t x, uint32_t y, int c) const;
    std::vector<uint16_t> RowSamples(uint32_t y) const;
};

LibpngImage ReadWithLibpng(const uint8_t* data, size_t size, LibpngRows rows = LibpngRows::AsStored);
LibpngImage ReadWithLibpng(const std::vector<uint8_t>& file, LibpngRows rows = LibpngRows::AsStored);

}  // namespace testsupport
