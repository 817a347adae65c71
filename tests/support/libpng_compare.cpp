/*
 * Checks a decoded PNG against libpng's decoding of the same bytes. ExpectDecodesLikeLibpng drives
 * it: libpng reads the file first, the component second, and ImageDifference then walks the
 * pixels. The expected colour, index and alpha come from libpng's samples and from the tables
 * GammaOf collects by parsing the chunks itself, so the expected gamma does not depend on the
 * decoder being tested.
 */
#include "support/libpng_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/chunk_parser.h"
#include "support/gamma_table.h"
#include "support/png_errors.h"
#include "support/storage_view.h"

namespace testsupport {

GammaAtChunks GammaOf(const Bytes& file) {
    GammaAtChunks result{ExpectedGammaTable(0), ExpectedGammaTable(0)};
    // The table so far, copied out when a PLTE or IDAT is met. A gAMA between the two therefore
    // reaches only AtImageData, and without an IDAT that table stays the identity.
    std::array<uint8_t, 256> current = ExpectedGammaTable(0);
    for (const ChunkRecord& chunk : ParseChunks(file)) {
        if (chunk.Type == "gAMA") {
            const uint32_t value = chunk.Data.size() == 4 ? Be32(chunk.Data.data()) : 1;
            if (value != 0) current = ExpectedGammaTable(value);
        }
        if (chunk.Type == "PLTE") result.AtPalette = current;
        if (chunk.Type == "IDAT") {
            result.AtImageData = current;
            break;
        }
    }
    return result;
}

std::string ImageDifference(const TPNGObject& png, const LibpngImage& ref, const GammaAtChunks& gamma) {
    const TChunkIHDR* header = png.HeaderChunk();
    std::ostringstream out;
    // The pixel loop takes its bounds from ref, so unequal sizes must return before a stored pixel
    // is read.
    if (header->Width != ref.Width || header->Height != ref.Height || header->ColorType != ref.ColorType ||
        header->BitDepth != ref.BitDepth) {
        out << "header " << header->Width << "x" << header->Height << " type " << int(header->ColorType) << " depth "
            << int(header->BitDepth) << ", libpng " << ref.Width << "x" << ref.Height << " type " << ref.ColorType
            << " depth " << ref.BitDepth;
        return out.str();
    }
    if (!header->HasStorage()) return "no storage";
    if (!std::equal(gamma.AtImageData.begin(), gamma.AtImageData.end(), png.GammaLut)) out << "gamma table differs; ";

    const auto& lut = gamma.AtImageData;
    const int depth = ref.BitDepth;
    auto high = [depth](uint16_t s) { return uint8_t(depth == 16 ? s >> 8 : s); };
    int mismatches = 0;
    for (uint32_t y = 0; y < ref.Height && mismatches < 5; ++y) {
        for (uint32_t x = 0; x < ref.Width && mismatches < 5; ++x) {
            std::array<uint8_t, 3> color{};
            // Left at -1 where the colour type has no index or alpha to compare.
            int index = -1, alpha = -1;
            switch (ref.ColorType) {
                case 0: {
                    const uint16_t s = ref.Sample(x, y, 0);
                    // A 2-bit sample is expected as a 4-bit index: 2 becomes 5 * 2 = 10, and on
                    // the 16-step grey scale 10 * 17 = 170 equals the level 2 * 255 / 3 computed
                    // below.
                    index = depth == 16 ? s >> 8 : depth == 2 ? 5 * s : s;
                    const uint8_t level = depth == 16 ? uint8_t(s >> 8) : uint8_t(s * 255 / ((1 << depth) - 1));
                    color = {lut[level], lut[level], lut[level]};
                    break;
                }
                case 3: {
                    index = ref.Sample(x, y, 0);
                    // Palette is a flat run of bytes, three to an entry: with two entries it holds
                    // 6, so index 2 (3 * 2 = 6) is the first one refused.
                    if (size_t(3 * index) >= ref.Palette.size()) {
                        out << "pixel (" << x << ", " << y << "): index " << index << " past the palette";
                        return out.str();
                    }
                    for (int c = 0; c < 3; ++c) color[c] = gamma.AtPalette[ref.Palette[3 * index + c]];
                    break;
                }
                case 4:
                    // The grey is compared twice: as the raw high byte here, and after the gamma
                    // table as the colour.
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
                out << "pixel (" << x << ", " << y << "): stored rgb " << int(got[0]) << "," << int(got[1]) << ","
                    << int(got[2]) << " expected " << int(color[0]) << "," << int(color[1]) << "," << int(color[2])
                    << " index " << index << " alpha " << alpha << "; ";
            }
        }
    }
    return out.str();
}

// An ASSERT returns from this function only, so the calling test runs on. Both must pass before
// the comparison, which needs a complete image from each decoder.
void ExpectDecodesLikeLibpng(const Bytes& file) {
    const LibpngImage ref = ReadWithLibpng(file);
    ASSERT_TRUE(ref.Ok) << ref.Error;
    TPNGObject png;
    ASSERT_EQ(ReadError(png, file), "none");
    EXPECT_EQ(ImageDifference(png, ref, GammaOf(file)), "");
}

}  // namespace testsupport
