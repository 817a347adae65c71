// Builds PNG byte streams chunk by chunk, so that each test makes exactly the
// file it needs: well-formed ones, and ones broken in one chosen way.
//
//   Bytes png = PngBuilder()
//       .Ihdr(2, 2, 8, 2)
//       .ImageData(FilterNoneRows({{255, 0, 0, 0, 255, 0}, {0, 0, 255, 9, 9, 9}}))
//       .Iend()
//       .Build();
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/memory_stream.h"
#include "support/rgb.h"
#include "support/zlib_stream.h"

namespace testsupport {

// The 8 bytes every PNG file starts with.
Bytes PngSignature();
// The PNG standard's CRC-32 over the chunk type and data, computed with zlib.
uint32_t Crc32(const std::string& type, const Bytes& data);

// ---------------------------------------------------------------- chunk bodies
// The 13 bytes of an IHDR chunk.
Bytes IhdrBody(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
               uint8_t compression = 0, uint8_t filter = 0, uint8_t interlace = 0);
// The 4 bytes of a gAMA chunk.
Bytes GamaBody(uint32_t value);
// A PLTE chunk of the colours.
Bytes PaletteBody(const std::vector<Rgb>& colors);

// ---------------------------------------------------------------- image data
// Packs samples of bitDepth bits (1, 2, 4, 8 or 16) into a row of bytes as
// the PNG standard lays them out: leftmost sample in the most significant
// bits, 16-bit samples big-endian, the last byte padded with zero bits.
Bytes PackRow(const std::vector<uint16_t>& samples, int bitDepth);

// Raw image data with filter type 0 (None) in front of every row.
Bytes FilterNoneRows(const std::vector<Bytes>& rows);

// ---------------------------------------------------------------- the builder
enum class Crc { Correct, Wrong };

class PngBuilder {
public:
    // Starts with the 8 signature bytes unless told otherwise.
    explicit PngBuilder(bool withSignature = true);

    // Appends a chunk frame: length, type (its bytes as given, so a test may
    // pass odd types; shorter ones are padded with zero bytes, longer ones are
    // cut at 4), data, CRC (deliberately wrong when asked: the correct one
    // with all bits inverted).
    PngBuilder& Chunk(const std::string& type, const Bytes& data, Crc crc = Crc::Correct);
    // Appends bytes as they are (a truncated frame, trailing garbage...).
    PngBuilder& Raw(const Bytes& bytes);

    PngBuilder& Ihdr(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
                     uint8_t interlace = 0);
    // Compresses the raw filtered image and appends it as IDAT chunks.
    // pieceSizes gives the data length of the chunks in order; 0 makes an
    // empty IDAT chunk. What is left after the listed sizes goes into one last
    // chunk; a size beyond what is left takes only what is left. With no sizes
    // the whole stream is one chunk.
    PngBuilder& ImageData(const Bytes& rawImage, const std::vector<size_t>& pieceSizes = {},
                          int level = 6);
    // The same for an already compressed (perhaps damaged) zlib stream.
    PngBuilder& CompressedImageData(const Bytes& zlibStream, const std::vector<size_t>& pieceSizes = {});
    PngBuilder& Iend();

    const Bytes& Build() const { return Data_; }
    // A memory stream holding the bytes, at position 0.
    std::unique_ptr<TMemoryStream> Stream() const;

private:
    Bytes Data_;
};

}  // namespace testsupport
