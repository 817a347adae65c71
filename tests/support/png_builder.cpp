/*
 * Assembles PNG files in memory for tests. The free functions make chunk bodies and raw rows;
 * PngBuilder frames them and appends to one growing buffer in call order, with no check that the
 * order or the content is valid. Image data goes from packed rows through filter bytes and
 * compression to IDAT chunks, and everything except Raw and the signature passes through Chunk,
 * which adds the length and CRC.
 */
#include "support/png_builder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

Bytes PngSignature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

uint32_t Crc32(const std::string& type, const Bytes& data) {
    uint8_t typeBytes[4] = {};
    // Pads or cuts the type to 4 bytes just as Chunk writes it, so the CRC covers the bytes in the
    // frame.
    std::copy_n(type.begin(), std::min<size_t>(type.size(), 4), typeBytes);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, typeBytes, 4);
    // An empty vector may give a null pointer, for which zlib's crc32 returns its initial value
    // and would lose the CRC of the type.
    if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
    return uint32_t(crc);
}

Bytes IhdrBody(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
               uint8_t compression, uint8_t filter, uint8_t interlace) {
    Bytes body;
    AppendBe32(body, width);
    AppendBe32(body, height);
    body.insert(body.end(), {bitDepth, colorType, compression, filter, interlace});
    return body;
}

Bytes GamaBody(uint32_t value) {
    Bytes body;
    AppendBe32(body, value);
    return body;
}

Bytes PaletteBody(const std::vector<Rgb>& colors) {
    Bytes body;
    for (const Rgb& c : colors) body.insert(body.end(), {c.R, c.G, c.B});
    return body;
}

Bytes PackRow(const std::vector<uint16_t>& samples, int bitDepth) {
    Bytes row;
    if (bitDepth == 16) {
        for (uint16_t s : samples) AppendBe16(row, s);
        return row;
    }
    if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8)
        throw std::invalid_argument("bit depth must be 1, 2, 4, 8 or 16");
    const int perByte = 8 / bitDepth;
    const unsigned mask = (1u << bitDepth) - 1;
    // Rounds up to whole bytes: 5 samples of 2 bits, 4 to a byte, take (5 + 3) / 4 = 2.
    row.assign((samples.size() + perByte - 1) / perByte, 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The first sample lands in the top bits: 2-bit samples 1, 2, 3 are shifted by 6, 4 and 2,
        // giving 0x40 | 0x20 | 0x0C = 0x6C. The mask drops excess high bits, which would spill
        // into the neighbouring samples.
        int shift = 8 - bitDepth * (int(i % perByte) + 1);
        row[i / perByte] |= uint8_t((samples[i] & mask) << shift);
    }
    return row;
}

Bytes FilterNoneRows(const std::vector<Bytes>& rows) {
    Bytes raw;
    for (const Bytes& row : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    return raw;
}

PngBuilder::PngBuilder(bool withSignature) {
    if (withSignature) Data_ = PngSignature();
}

PngBuilder& PngBuilder::Chunk(const std::string& type, const Bytes& data, Crc crc) {
    AppendBe32(Data_, uint32_t(data.size()));
    for (size_t i = 0; i < 4; ++i) Data_.push_back(i < type.size() ? uint8_t(type[i]) : 0);
    Data_.insert(Data_.end(), data.begin(), data.end());
    uint32_t value = Crc32(type, data);
    AppendBe32(Data_, crc == Crc::Correct ? value : ~value);
    return *this;
}

PngBuilder& PngBuilder::Raw(const Bytes& bytes) {
    Data_.insert(Data_.end(), bytes.begin(), bytes.end());
    return *this;
}

PngBuilder& PngBuilder::Ihdr(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
                             uint8_t interlace) {
    // Compression and filter method are fixed at 0 here; a test that needs others passes an
    // IhdrBody to Chunk.
    return Chunk("IHDR", IhdrBody(width, height, bitDepth, colorType, 0, 0, interlace));
}

PngBuilder& PngBuilder::ImageData(const Bytes& rawImage, const std::vector<size_t>& pieceSizes, int level) {
    return CompressedImageData(Compress(rawImage, level), pieceSizes);
}

PngBuilder& PngBuilder::CompressedImageData(const Bytes& zlibStream, const std::vector<size_t>& pieceSizes) {
    size_t offset = 0;
    for (size_t size : pieceSizes) {
        // Limits the piece to what is left: 10 bytes with sizes 4, 0, 100 make chunks of 4, 0 and
        // 6 bytes.
        size_t take = std::min(size, zlibStream.size() - offset);
        Chunk("IDAT", Bytes(zlibStream.begin() + offset, zlibStream.begin() + offset + take));
        offset += take;
    }
    // With no sizes given, even an empty stream still gets its one IDAT chunk.
    if (offset < zlibStream.size() || pieceSizes.empty())
        Chunk("IDAT", Bytes(zlibStream.begin() + offset, zlibStream.end()));
    return *this;
}

PngBuilder& PngBuilder::Iend() { return Chunk("IEND", {}); }

// Each call makes a new stream, which the caller owns.
std::unique_ptr<TMemoryStream> PngBuilder::Stream() const {
    auto stream = std::make_unique<TMemoryStream>();
    FillStream(*stream, Data_);
    return stream;
}

}  // namespace testsupport
