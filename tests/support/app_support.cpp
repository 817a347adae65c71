#include "support/app_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "toolkit/forms/forms.h"

namespace apptest {

using pngtest::Bytes;

Bytes RgbaPng(const std::vector<std::vector<Rgba>>& rows) {
    std::vector<Bytes> raw;
    for (const auto& row : rows) {
        Bytes bytes;
        for (const Rgba& p : row) bytes.insert(bytes.end(), {p.R, p.G, p.B, p.A});
        raw.push_back(bytes);
    }
    return pngtest::PngBuilder()
        .Ihdr(uint32_t(rows[0].size()), uint32_t(rows.size()), 8, 6)
        .ImageData(pngtest::FilterNoneRows(raw))
        .Iend()
        .Build();
}

Bytes GreyAlphaPng(const std::vector<std::vector<std::pair<uint8_t, uint8_t>>>& rows) {
    std::vector<Bytes> raw;
    for (const auto& row : rows) {
        Bytes bytes;
        for (const auto& p : row) bytes.insert(bytes.end(), {p.first, p.second});
        raw.push_back(bytes);
    }
    return pngtest::PngBuilder()
        .Ihdr(uint32_t(rows[0].size()), uint32_t(rows.size()), 8, 4)
        .ImageData(pngtest::FilterNoneRows(raw))
        .Iend()
        .Build();
}

Bytes RgbPng(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<Bytes> raw;
    for (int y = 0; y < height; ++y) {
        Bytes bytes;
        for (int x = 0; x < width; ++x) bytes.insert(bytes.end(), {r, g, b});
        raw.push_back(bytes);
    }
    return pngtest::PngBuilder()
        .Ihdr(uint32_t(width), uint32_t(height), 8, 2)
        .ImageData(pngtest::FilterNoneRows(raw))
        .Iend()
        .Build();
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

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
    size_t stride = (size_t(bmp.Width) * 3 + 3) & ~size_t(3);
    EXPECT_GE(file.size(), offBits + stride * size_t(bmp.Height));
    if (file.size() < offBits + stride * size_t(bmp.Height)) return false;
    bmp.Pixels.resize(size_t(bmp.Width) * bmp.Height * 3);
    for (int y = 0; y < bmp.Height; ++y) {
        const uint8_t* row = &file[offBits + stride * size_t(bmp.Height - 1 - y)];
        std::memcpy(&bmp.Pixels[size_t(y) * bmp.Width * 3], row, size_t(bmp.Width) * 3);
    }
    return true;
}

void StartApplication() { Application->Initialize(); }

}  // namespace apptest

// In sanitizer builds: fontconfig, which Qt asks for fonts, keeps a few
// blocks that it never frees; they are not this program's leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
