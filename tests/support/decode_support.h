// Helpers of the decoder tests: reading bytes into an image, naming the
// error kind raised, reading pixels back out of the image storage, and
// making filtered and Adam7-interlaced image data.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "png/pngimage.h"
#include "support/png_builder.h"

namespace decodetest {

using pngtest::Bytes;

inline Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void ReadPng(TPNGObject& png, const Bytes& bytes) {
    TMemoryStream stream;
    pngtest::FillStream(stream, bytes);
    png.ReadFromStream(&stream);
}

// The name of the error kind the action raises, "none" when it raises
// nothing, "other: <message>" for an error that is not one of the kinds.
inline std::string ErrorKindOf(const std::function<void()>& action) {
#define DECODETEST_KIND(Kind) \
    catch (const Kind&) {     \
        return #Kind;         \
    }
    try {
        action();
    }
    DECODETEST_KIND(EPNGOutMemory)
    DECODETEST_KIND(EPngError)
    DECODETEST_KIND(EPngUnexpectedEnd)
    DECODETEST_KIND(EPngInvalidCRC)
    DECODETEST_KIND(EPngInvalidIHDR)
    DECODETEST_KIND(EPNGMissingMultipleIDAT)
    DECODETEST_KIND(EPNGZLIBError)
    DECODETEST_KIND(EPNGInvalidPalette)
    DECODETEST_KIND(EPNGInvalidFileHeader)
    DECODETEST_KIND(EPNGIHDRNotFirst)
    DECODETEST_KIND(EPNGSizeExceeds)
    DECODETEST_KIND(EPNGUnknownCriticalChunk)
    DECODETEST_KIND(EPNGUnknownCompression)
    DECODETEST_KIND(EPNGUnknownInterlace)
    DECODETEST_KIND(EPNGNoImageData)
    DECODETEST_KIND(EPNGHeaderNotPresent)
    catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
#undef DECODETEST_KIND
    return "none";
}

// Reads the bytes and returns the error kind (see ErrorKindOf) and message.
inline std::string ReadError(TPNGObject& png, const Bytes& bytes, std::string* message = nullptr) {
    return ErrorKindOf([&] {
        try {
            ReadPng(png, bytes);
        } catch (const std::exception& e) {
            if (message) *message = e.what();
            throw;
        }
    });
}

// ---------------------------------------------------------------- the storage
// The colour-table index of pixel (x, y) of a 1-, 4- or 8-bit bitmap.
inline uint8_t StoredIndex(const TChunkIHDR* header, uint32_t x, uint32_t y) {
    const uint8_t* row = header->ImageRow(y);
    switch (header->DibInfo.bmiHeader.biBitCount) {
        case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        default: return row[x];
    }
}

// The displayed red, green, blue of pixel (x, y): the bitmap's samples, or
// the colour-table entry of its index.
inline std::array<uint8_t, 3> StoredColor(const TChunkIHDR* header, uint32_t x, uint32_t y) {
    if (header->DibInfo.bmiHeader.biBitCount == 24) {
        const uint8_t* p = header->ImageRow(y) + 3 * x;
        return {p[2], p[1], p[0]};
    }
    const RGBQUAD& q = header->DibInfo.bmiColors[StoredIndex(header, x, y)];
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}

inline uint8_t StoredAlpha(const TChunkIHDR* header, uint32_t x, uint32_t y) {
    return header->AlphaPlane[size_t(y) * header->Width + x];
}

// The whole storage: bitmap bytes, alpha plane and colour table.
inline Bytes StorageBytes(const TChunkIHDR* header) {
    Bytes all;
    if (header->ImageBits)
        all.insert(all.end(), header->ImageBits, header->ImageBits + size_t(header->RowStride) * header->Height);
    if (header->AlphaPlane)
        all.insert(all.end(), header->AlphaPlane, header->AlphaPlane + size_t(header->Width) * header->Height);
    const uint8_t* table = reinterpret_cast<const uint8_t*>(header->DibInfo.bmiColors);
    all.insert(all.end(), table, table + sizeof(header->DibInfo.bmiColors));
    return all;
}

// ---------------------------------------------------------------- gamma
// The gamma table for a gAMA value and a display gamma of 2.2, computed with
// pow; the identity for value 0.
inline std::array<uint8_t, 256> ExpectedGammaTable(uint32_t value) {
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
    if (value == 0) return table;
    const long double exponent = 1.0L / (value / 100000.0L * 2.2L);
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(std::nearbyint(std::pow(i / 255.0L, exponent) * 255.0L));
    return table;
}

// ---------------------------------------------------------------- making image data
inline uint8_t Paeth(int a, int b, int c) {
    int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters one scanline (without its filter byte) against the previous one
// (all zero for the first) and puts the filter byte in front.
inline Bytes FilterScanline(uint8_t type, const Bytes& row, const Bytes& prev, int pixelBytes) {
    Bytes out{type};
    for (size_t i = 0; i < row.size(); ++i) {
        int a = i >= size_t(pixelBytes) ? row[i - pixelBytes] : 0;
        int b = prev.empty() ? 0 : prev[i];
        int c = i >= size_t(pixelBytes) && !prev.empty() ? prev[i - pixelBytes] : 0;
        int predictor = 0;
        switch (type) {
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: predictor = Paeth(a, b, c); break;
            default: break;
        }
        out.push_back(uint8_t(row[i] - predictor));
    }
    return out;
}

// An image as samples: Height rows of Width * channels samples.
struct SampleImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 8;
    uint8_t ColorType = 0;
    std::vector<uint16_t> Samples;

    int Channels() const {
        switch (ColorType) {
            case 2: return 3;
            case 4: return 2;
            case 6: return 4;
            default: return 1;
        }
    }
    int PixelBytes() const { return std::max(1, Channels() * BitDepth / 8); }
    uint16_t At(uint32_t x, uint32_t y, int c) const { return Samples[(size_t(y) * Width + x) * Channels() + c]; }
};

// Random samples of the image's bit depth (a fixed seed per call site).
inline SampleImage RandomImage(uint32_t width, uint32_t height, uint8_t colorType, uint8_t bitDepth,
                               uint32_t seed) {
    SampleImage image{width, height, bitDepth, colorType, {}};
    const uint32_t mask = bitDepth == 16 ? 0xFFFF : (1u << bitDepth) - 1;
    image.Samples.resize(size_t(width) * height * image.Channels());
    uint32_t state = seed * 2654435761u + 1;
    for (uint16_t& s : image.Samples) {
        state = state * 1664525u + 1013904223u;
        s = uint16_t((state >> 8) & mask);
    }
    return image;
}

// The scanline of the pixels at columns x0, x0 + step, ... of row y.
inline Bytes PackedScanline(const SampleImage& image, uint32_t y, uint32_t x0, uint32_t step) {
    std::vector<uint16_t> samples;
    for (uint32_t x = x0; x < image.Width; x += step)
        for (int c = 0; c < image.Channels(); ++c) samples.push_back(image.At(x, y, c));
    return pngtest::PackRow(samples, image.BitDepth);
}

// Raw image data (filter bytes and scanlines), non-interlaced or Adam7; the
// filter of scanline k is filterOf(k), counted over the whole stream.
inline Bytes RawImageData(const SampleImage& image, bool adam7,
                          const std::function<uint8_t(int)>& filterOf = [](int k) { return uint8_t(k % 5); }) {
    static const uint32_t rowStart[7] = {0, 0, 4, 0, 2, 0, 1}, colStart[7] = {0, 4, 0, 2, 0, 1, 0};
    static const uint32_t rowStep[7] = {8, 8, 8, 4, 4, 2, 2}, colStep[7] = {8, 8, 4, 4, 2, 2, 1};
    Bytes raw;
    int k = 0;
    auto emitPass = [&](uint32_t r0, uint32_t rs, uint32_t c0, uint32_t cs) {
        if (c0 >= image.Width) return;  // an empty pass has no scanlines
        Bytes prev;
        for (uint32_t y = r0; y < image.Height; y += rs) {
            Bytes row = PackedScanline(image, y, c0, cs);
            Bytes filtered = FilterScanline(filterOf(k++), row, prev, image.PixelBytes());
            raw.insert(raw.end(), filtered.begin(), filtered.end());
            prev = row;
        }
    };
    if (adam7)
        for (int p = 0; p < 7; ++p) emitPass(rowStart[p], rowStep[p], colStart[p], colStep[p]);
    else
        emitPass(0, 1, 0, 1);
    return raw;
}

// A complete PNG of the image; the zlib stream split as the builder does.
inline Bytes MakePng(const SampleImage& image, bool adam7, const std::vector<size_t>& pieces = {},
                     const Bytes& beforeImageData = {}) {
    pngtest::PngBuilder builder;
    builder.Ihdr(image.Width, image.Height, image.BitDepth, image.ColorType, adam7 ? 1 : 0);
    builder.Raw(beforeImageData);
    builder.ImageData(RawImageData(image, adam7), pieces);
    builder.Iend();
    return builder.Build();
}

}  // namespace decodetest
