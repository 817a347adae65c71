/*
 * Loads a BMP file whole, takes the header fields from fixed little-endian offsets and copies the
 * rows into a top-first pixel array. The EXPECT checks record a mismatch but let the function run
 * on. The plain tests beside them return false where going on would read outside the file.
 */
#include "support/bmp_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/files.h"

namespace testsupport {

namespace {

uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace

bool ReadBmp24(const std::string& path, BmpFile& bmp) {
    Bytes file = ReadBytes(path);
    EXPECT_GE(file.size(), 54u) << path;
    if (file.size() < 54) return false;
    EXPECT_EQ('B', file[0]);
    EXPECT_EQ('M', file[1]);
    EXPECT_EQ(file.size(), Le32(file, 2)) << "bfSize";
    uint32_t offBits = Le32(file, 10);
    EXPECT_EQ(40u, Le32(file, 14)) << "biSize";
    bmp.Width = int32_t(Le32(file, 18));
    bmp.Height = int32_t(Le32(file, 22));
    bmp.BitCount = Le16(file, 28);
    EXPECT_EQ(0u, Le32(file, 30)) << "biCompression";
    EXPECT_EQ(24, bmp.BitCount);
    EXPECT_GT(bmp.Height, 0) << "rows bottom-up";
    if (bmp.BitCount != 24 || bmp.Height <= 0 || bmp.Width <= 0) return false;
    // Stored rows are padded to a multiple of 4 bytes: width 5 gives 15 + 3 = 18, masked down to
    // 16.
    size_t stride = (size_t(bmp.Width) * 3 + 3) & ~size_t(3);
    EXPECT_GE(file.size(), offBits + stride * size_t(bmp.Height));
    if (file.size() < offBits + stride * size_t(bmp.Height)) return false;
    bmp.Pixels.resize(size_t(bmp.Width) * bmp.Height * 3);
    for (int y = 0; y < bmp.Height; ++y) {
        // The file's last row is the top one; the copy leaves the padding behind.
        const uint8_t* row = &file[offBits + stride * size_t(bmp.Height - 1 - y)];
        std::memcpy(&bmp.Pixels[size_t(y) * bmp.Width * 3], row, size_t(bmp.Width) * 3);
    }
    return true;
}

}  // namespace testsupport
