/*
 * Reads pixels straight out of the component's storage, and compares the storage of two images.
 * StoredColor goes through StoredIndex for bitmaps with a colour table, while the byte functions
 * copy whole buffers and give an empty result where a buffer is absent. SameStoredImage works on
 * the buffers directly and names the first difference it meets.
 */
#include "support/storage_view.h"

#include <cstring>

namespace testsupport {

// The leftmost pixel sits in a byte's highest bits. At 1 bit, x = 10 is in byte 1, shifted down by
// 5; at 4 bits, x = 3 is the low half of byte 1. Other depths are read as one byte per pixel, so a
// 24-bit bitmap must not come here.
uint8_t StoredIndex(const TChunkIHDR* header, uint32_t x, uint32_t y) {
    const uint8_t* row = header->ImageRow(y);
    switch (header->DibInfo.bmiHeader.biBitCount) {
        case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        default: return row[x];
    }
}

std::array<uint8_t, 3> StoredColor(const TChunkIHDR* header, uint32_t x, uint32_t y) {
    if (header->DibInfo.bmiHeader.biBitCount == 24) {
        // The bytes lie as blue, green, red, so they are taken in reverse.
        const uint8_t* p = header->ImageRow(y) + 3 * x;
        return {p[2], p[1], p[0]};
    }
    const RGBQUAD& q = header->DibInfo.bmiColors[StoredIndex(header, x, y)];
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}

// The image must have an alpha plane: unlike AlphaBytes, this does not test for one.
uint8_t StoredAlpha(const TChunkIHDR* header, uint32_t x, uint32_t y) {
    return header->AlphaPlane[size_t(y) * header->Width + x];
}

Bytes BitmapBytes(const TChunkIHDR* header) {
    if (!header->ImageBits) return {};
    return Bytes(header->ImageBits, header->ImageBits + size_t(header->RowStride) * header->Height);
}

Bytes AlphaBytes(const TChunkIHDR* header) {
    if (!header->AlphaPlane) return {};
    return Bytes(header->AlphaPlane, header->AlphaPlane + size_t(header->Width) * header->Height);
}

Bytes StorageBytes(const TChunkIHDR* header) {
    Bytes all = BitmapBytes(header);
    const Bytes alpha = AlphaBytes(header);
    all.insert(all.end(), alpha.begin(), alpha.end());
    const uint8_t* table = reinterpret_cast<const uint8_t*>(header->DibInfo.bmiColors);
    all.insert(all.end(), table, table + sizeof(header->DibInfo.bmiColors));
    return all;
}

::testing::AssertionResult SameStoredImage(const TPNGObject& expected, const TPNGObject& actual) {
    const TChunkIHDR* a = expected.HeaderChunk();
    const TChunkIHDR* b = actual.HeaderChunk();
    if (a->Width != b->Width || a->Height != b->Height || a->ColorType != b->ColorType ||
        a->BitDepth != b->BitDepth)
        return ::testing::AssertionFailure() << "headers differ";
    if (!a->HasStorage() || !b->HasStorage()) return ::testing::AssertionFailure() << "no storage";
    // The widths are equal by now, so comparing bits per row compares the bits per pixel.
    const uint32_t bits = uint32_t(a->DibInfo.bmiHeader.biBitCount) * a->Width;
    if (bits != uint32_t(b->DibInfo.bmiHeader.biBitCount) * b->Width)
        return ::testing::AssertionFailure() << "pixel formats differ";
    for (uint32_t y = 0; y < a->Height; ++y) {
        const uint8_t* ra = a->ImageRow(y);
        const uint8_t* rb = b->ImageRow(y);
        if (std::memcmp(ra, rb, bits / 8) != 0)
            return ::testing::AssertionFailure() << "pixels differ in row " << y;
        if (bits % 8) {
            // Keeps the used high bits of a partly filled last byte. Five 1-bit pixels give 0xFF00
            // >> 5 = 0x7F8, cut to 0xF8: the top five bits count, the three fill bits do not.
            const uint8_t mask = uint8_t(0xFF00 >> (bits % 8));
            if ((ra[bits / 8] ^ rb[bits / 8]) & mask)
                return ::testing::AssertionFailure() << "last pixels differ in row " << y;
        }
    }
    if ((a->AlphaPlane == nullptr) != (b->AlphaPlane == nullptr))
        return ::testing::AssertionFailure() << "only one image has an alpha plane";
    if (AlphaBytes(a) != AlphaBytes(b)) return ::testing::AssertionFailure() << "alpha planes differ";
    if (std::memcmp(a->DibInfo.bmiColors, b->DibInfo.bmiColors, sizeof a->DibInfo.bmiColors) != 0)
        return ::testing::AssertionFailure() << "colour tables differ";
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
