// Helpers of the encoder tests: loading and writing images in memory,
// taking a written PNG apart (chunks, image data, scanlines), and libpng as
// an independent decoder of what the component writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png/pngimage.h"
#include "support/png_builder.h"

namespace encodetest {

using pngtest::Bytes;

// ---------------------------------------------------------------- the component
std::unique_ptr<TPNGObject> LoadPng(const Bytes& file);
std::unique_ptr<TPNGObject> LoadPngFile(const std::string& path);
Bytes WritePng(TPNGObject& png);
// Compares the stored form of two images: header fields, the pixels of
// every row (fill bits after the last pixel ignored), the alpha plane and
// the 256-entry colour table.
::testing::AssertionResult SameStoredImage(const TPNGObject& expected, const TPNGObject& actual);

// ---------------------------------------------------------------- taking a PNG apart
struct ChunkRecord {
    std::string Type;
    Bytes Data;
    bool CrcOk = false;
};

// The chunks after the signature, in file order. `complete` tells whether
// the bytes held a signature and whole frames up to their end.
std::vector<ChunkRecord> ParseChunks(const Bytes& file, bool* complete = nullptr);
// The PNG signature followed by the bytes (bare chunk frames).
Bytes WithSignature(const uint8_t* frames, size_t size);
// The chunk types in order, every run of IDAT chunks written as one "IDAT".
std::vector<std::string> ChunkSequence(const std::vector<ChunkRecord>& chunks);
// The data lengths of the IDAT chunks, in order.
std::vector<uint32_t> IdatLengths(const std::vector<ChunkRecord>& chunks);
// The concatenated data of all IDAT chunks, inflated; false when it is not
// one complete zlib stream (trailing bytes included).
bool InflateImageData(const std::vector<ChunkRecord>& chunks, Bytes& raw);
// Inflates one complete zlib stream.
bool InflateAll(const Bytes& zlibStream, Bytes& raw);
// The data of all IDAT chunks, one after the other.
Bytes JoinedImageData(const std::vector<ChunkRecord>& chunks);
// zlib's whole single stream for the input (window 15, memory level 8, the
// default strategy), header and Adler-32 trailer included.
Bytes ZlibStream(const Bytes& input, int level);

// One scanline of the image data: its Adam7 pass (0 to 6; 0 without
// interlacing), its filter type and its filtered bytes.
struct Scanline {
    int Pass = 0;
    uint8_t Filter = 0;
    Bytes Data;
};

// Splits inflated image data into scanlines by the PNG standard's geometry.
// Returns false when the data does not have exactly the expected length.
bool SplitScanlines(const Bytes& raw, uint32_t width, uint32_t height, int colorType, int bitDepth,
                    bool adam7, std::vector<Scanline>& lines);

// Reverses the filter of each scanline (pixelBytes = distance to the left
// neighbour), giving the raw rows of each pass.
std::vector<Bytes> UnfilterScanlines(const std::vector<Scanline>& lines, int pixelBytes);

// ---------------------------------------------------------------- libpng
struct LibpngImage {
    bool Ok = false;
    std::string Error;
    std::vector<std::string> Warnings;
    uint32_t Width = 0;
    uint32_t Height = 0;
    int BitDepth = 0;
    int ColorType = 0;
    int Interlace = 0;
    std::vector<Bytes> Rows;  // deinterlaced raw rows, samples as stored in the file
    Bytes Palette;            // red, green, blue of each entry
    Bytes Transparency;       // the tRNS data for palette images
};

// Decodes the whole file (through IEND) with libpng, without transformations.
LibpngImage DecodeWithLibpng(const Bytes& file);

// ---------------------------------------------------------------- pngcheck
// The path of pngcheck, or "" when it is not installed.
std::string PngcheckPath();
// Runs pngcheck once over the files; returns the names of the files it
// reports as erroneous.
std::vector<std::string> PngcheckFailures(const std::vector<std::string>& paths);

// ---------------------------------------------------------------- images
// Bytes of pseudo-random noise, the same for the same seed.
Bytes NoiseBytes(size_t count, uint32_t seed);

}  // namespace encodetest
