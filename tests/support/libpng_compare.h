// Compares the image storage of a decoded PNG with what libpng decodes from
// the same bytes, after the reduction the storage makes: 16-bit samples
// keep their high byte; colour samples, palette entries and the grey ramp
// pass through the gamma table of the file's gAMA chunk; alpha is unmapped.
#pragma once

#include "support/decode_support.h"
#include "support/libpng_reader.h"

namespace decodetest {

using pngtest::LibpngImage;

inline uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The gamma tables in force when the palette and when the image data are
// read: built from the last gAMA chunk before each (a chunk not 4 bytes long
// counts as the value 1; the value 0 changes nothing).
struct GammaAtChunks {
    std::array<uint8_t, 256> AtPalette = ExpectedGammaTable(0);
    std::array<uint8_t, 256> AtImageData = ExpectedGammaTable(0);
};

inline GammaAtChunks GammaOf(const Bytes& file) {
    GammaAtChunks result;
    std::array<uint8_t, 256> current = ExpectedGammaTable(0);
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = Be32(&file[at]);
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        if (type == "gAMA") {
            const uint32_t value = length == 4 ? Be32(&file[at + 8]) : 1;
            if (value != 0) current = ExpectedGammaTable(value);
        }
        if (type == "PLTE") result.AtPalette = current;
        if (type == "IDAT") {
            result.AtImageData = current;
            break;
        }
        at += size_t(length) + 12;
    }
    return result;
}

// Compares the image storage with libpng's samples, pixel by pixel.
inline void ExpectSameImage(const TPNGObject& png, const LibpngImage& ref, const GammaAtChunks& gamma) {
    const TChunkIHDR* header = png.HeaderChunk();
    ASSERT_EQ(header->Width, ref.Width);
    ASSERT_EQ(header->Height, ref.Height);
    ASSERT_EQ(header->ColorType, ref.ColorType);
    ASSERT_EQ(header->BitDepth, ref.BitDepth);
    EXPECT_TRUE(std::equal(gamma.AtImageData.begin(), gamma.AtImageData.end(), png.GammaLut));

    const auto& lut = gamma.AtImageData;
    const int depth = ref.BitDepth;
    auto high = [depth](uint16_t s) { return uint8_t(depth == 16 ? s >> 8 : s); };
    int mismatches = 0;
    for (uint32_t y = 0; y < ref.Height && mismatches < 5; ++y) {
        for (uint32_t x = 0; x < ref.Width && mismatches < 5; ++x) {
            std::array<uint8_t, 3> color{};
            int index = -1, alpha = -1;
            switch (ref.ColorType) {
                case 0: {
                    const uint16_t s = ref.Sample(x, y, 0);
                    index = depth == 16 ? s >> 8 : depth == 2 ? 5 * s : s;
                    const uint8_t level = depth == 16 ? uint8_t(s >> 8) : uint8_t(s * 255 / ((1 << depth) - 1));
                    color = {lut[level], lut[level], lut[level]};
                    break;
                }
                case 3: {
                    index = ref.Sample(x, y, 0);
                    ASSERT_LT(size_t(index), ref.Palette.size());
                    for (int c = 0; c < 3; ++c) color[c] = gamma.AtPalette[ref.Palette[index][c]];
                    break;
                }
                case 4:
                    index = high(ref.Sample(x, y, 0));
                    color = {lut[index], lut[index], lut[index]};
                    alpha = high(ref.Sample(x, y, 1));
                    break;
                default:  // 2 and 6
                    for (int c = 0; c < 3; ++c) color[c] = lut[high(ref.Sample(x, y, c))];
                    if (ref.ColorType == 6) alpha = high(ref.Sample(x, y, 3));
                    break;
            }
            bool same = StoredColor(header, x, y) == color;
            if (index >= 0) same = same && StoredIndex(header, x, y) == index;
            if (alpha >= 0) same = same && StoredAlpha(header, x, y) == alpha;
            if (!same) {
                ++mismatches;
                const auto got = StoredColor(header, x, y);
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): stored rgb " << int(got[0]) << ","
                              << int(got[1]) << "," << int(got[2]) << " expected " << int(color[0]) << ","
                              << int(color[1]) << "," << int(color[2]) << " index " << index << " alpha " << alpha;
            }
        }
    }
}

// Decodes the bytes with libpng and with the component and compares them.
inline void ExpectDecodesLikeLibpng(const Bytes& file) {
    LibpngImage ref;
    std::string libpngError;
    ASSERT_TRUE(pngtest::ReadWithLibpng(file, ref, libpngError)) << libpngError;
    TPNGObject png;
    ASSERT_EQ(ReadError(png, file), "none");
    ExpectSameImage(png, ref, GammaOf(file));
}

}  // namespace decodetest
