// BMP files: BITMAPFILEHEADER, BITMAPINFOHEADER, colour table and the rows
// of pixels, bottom-up and padded to 4 bytes. All numbers are little-endian.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "toolkit/bitmap_image.h"
#include "toolkit/bmpformat.h"

using namespace bitmap_detail;

namespace {

constexpr uint16_t BmpSignature = 0x4D42;  // "BM"
constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;
constexpr int64_t MaxPixelBytes = int64_t(1) << 30;

uint32_t Get16(const uint8_t* p) { return p[0] | (uint32_t(p[1]) << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

[[noreturn]] void Invalid() { throw EInvalidGraphic(SInvalidBitmap); }

void ReadExactly(TStream* stream, void* buffer, int64_t count) {
    if (count > 0 && stream->Read(buffer, count) != count) Invalid();
}

void Skip(TStream* stream, int64_t count) {
    uint8_t scratch[4096];
    while (count > 0) {
        const int64_t part = std::min<int64_t>(count, sizeof scratch);
        ReadExactly(stream, scratch, part);
        count -= part;
    }
}

}  // namespace

// A pfDevice bitmap is written as a 24-bit BMP, pf15bit and pf16bit as
// 16-bit (5-5-5); the others keep their bit count and colour table.
void TBitmap::SaveToStream(TStream* stream) {
    const Image& image = *Image_;
    const int bitCount = image.Format == pfDevice ? 24 : BitCountOf(image.Format);
    ColorTable table;
    if (bitCount <= 8) table = image.Handle ? TableOf(ImageDc()) : StandardTable(bitCount);
    const int64_t stride = BmpRowBytes(image.Width, bitCount);
    const int64_t pixelBytes = stride * image.Height;
    const std::vector<uint8_t> head = BmpFileHeaders(image.Width, image.Height, bitCount, table);

    std::vector<uint8_t> pixels(size_t(pixelBytes), 0);
    if (image.Handle) {
        std::vector<uint8_t> infoBuffer(InfoHeaderSize + 256 * sizeof(RGBQUAD));
        std::memcpy(infoBuffer.data(), head.data() + FileHeaderSize, infoBuffer.size() - 256 * 4 + table.size() * 4);
        auto* info = reinterpret_cast<BITMAPINFO*>(infoBuffer.data());
        ScopedMemoryDc probe(nullptr);
        if (GetDIBits(probe.Handle(), image.Handle, 0, UINT(image.Height), pixels.data(), info, DIB_RGB_COLORS) !=
            image.Height)
            throw EOutOfResources(SOutOfResources);
    }
    stream->WriteBuffer(head.data(), int64_t(head.size()));
    stream->WriteBuffer(pixels.data(), pixelBytes);
}

// Reads a BMP from the stream's position: BITMAPINFOHEADER (or a later,
// longer version) with uncompressed 1, 4, 8, 16, 24 or 32-bit pixels, rows
// bottom-up or top-down. Anything else, or a file cut short, raises
// EInvalidGraphic and leaves the bitmap as it was.
void TBitmap::LoadFromStream(TStream* stream) {
    uint8_t file[FileHeaderSize];
    ReadExactly(stream, file, sizeof file);
    if (Get16(file) != BmpSignature) Invalid();
    const uint32_t offBits = Get32(file + 10);

    uint8_t info[InfoHeaderSize];
    ReadExactly(stream, info, sizeof info);
    const uint32_t headerSize = Get32(info);
    if (headerSize < InfoHeaderSize || headerSize > 1024) Invalid();
    Skip(stream, headerSize - InfoHeaderSize);
    const int32_t width = int32_t(Get32(info + 4));
    const int32_t height = int32_t(Get32(info + 8));
    const uint32_t planes = Get16(info + 12), bitCount = Get16(info + 14), compression = Get32(info + 16);
    const uint32_t colorsUsed = Get32(info + 32);
    const TPixelFormat format = FormatOfBitCount(int(bitCount));
    if (planes != 1 || format == pfCustom || compression != BI_RGB) Invalid();
    if (width < 0 || height == INT32_MIN) Invalid();

    // The colour table; a table before pixels of more than 8 bits is skipped.
    const uint32_t capacity = bitCount <= 8 ? 1u << bitCount : 256u;
    const uint32_t colorCount = colorsUsed != 0 ? colorsUsed : (bitCount <= 8 ? capacity : 0);
    if (colorCount > capacity) Invalid();
    std::vector<uint8_t> quads(colorCount * 4);
    ReadExactly(stream, quads.data(), int64_t(quads.size()));
    ColorTable table;
    if (bitCount <= 8)
        for (uint32_t i = 0; i < colorCount; ++i)
            table.push_back(RGBQUAD{quads[4 * i], quads[4 * i + 1], quads[4 * i + 2], 0});
    const int64_t consumed = int64_t(FileHeaderSize) + headerSize + int64_t(quads.size());
    if (offBits != 0) {
        if (offBits < consumed) Invalid();
        Skip(stream, offBits - consumed);
    }

    const int rows = height < 0 ? -height : height;
    if (width == 0 || rows == 0) {
        SetImage(nullptr, format, width, rows);
        Changed();
        return;
    }
    const int64_t stride = BmpRowBytes(width, int(bitCount));
    const int64_t pixelBytes = stride * rows;
    if (pixelBytes > MaxPixelBytes || stream->Size() - stream->Position() < pixelBytes) Invalid();

    OwnedBitmap loaded(CreateFormatBitmap(format, width, rows, table));
    auto* bits = static_cast<uint8_t*>(GdiBitmapMemory(loaded.Get()));
    ReadExactly(stream, bits, pixelBytes);
    if (height < 0) {  // top-down in the file: turn the rows over
        std::vector<uint8_t> row(size_t(stride), 0);
        for (int64_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
            std::memcpy(row.data(), bits + top * stride, size_t(stride));
            std::memcpy(bits + top * stride, bits + bottom * stride, size_t(stride));
            std::memcpy(bits + bottom * stride, row.data(), size_t(stride));
        }
    }
    SetImage(loaded.Release(), format, width, rows);
    Changed();
}
