// The row filters and the Paeth predictor.
#include <gtest/gtest.h>

#include "png/filter/filter.h"
#include "png/pngimage.h"
#include "support/libpng_compare.h"
#include "support/png_builder.h"
#include "support/row_filters.h"
#include "support/sample_image.h"

using namespace testsupport;

namespace {

TEST(Paeth, PicksTheNeighbourNearestTheEstimate) {
    struct Case {
        uint8_t left, up, upperLeft, expected;
    };
    // pa = |up - upperLeft|, pb = |left - upperLeft|, pc = |left + up - 2 upperLeft|
    const Case cases[] = {
        {7, 7, 7, 7},        // all equal: left
        {10, 20, 10, 20},    // pa 10, pb 0, pc 10: up
        {10, 20, 15, 15},    // pa 5, pb 5, pc 0: upper-left
        {100, 0, 50, 50},    // pa 50, pb 50, pc 0: upper-left
        {6, 3, 5, 3},        // pa 2 > pb 1 = pc 1: up
        {2, 6, 2, 6},        // pa 4, pb 0, pc 4: up
        {4, 4, 8, 4},        // pa 4 = pb 4, pc 8: left
        {255, 255, 0, 255},  // pa 255 = pb 255, pc 510: left
        {0, 255, 255, 0},    // pa 0: left
        {200, 10, 100, 100}, // pa 90, pb 100, pc 10: upper-left
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaethPredictor(c.left, c.up, c.upperLeft), c.expected)
            << int(c.left) << " " << int(c.up) << " " << int(c.upperLeft);
}

// Drives Unfilter on hand-made rows.
class UnfilterTest : public testing::Test {
protected:
    Bytes Run(uint8_t type, const Bytes& cur, const Bytes& prev, int pixelBytes) {
        Bytes current = {type};
        current.insert(current.end(), cur.begin(), cur.end());
        Bytes previous = {0};
        previous.insert(previous.end(), prev.begin(), prev.end());
        TPNGObject png;
        TChunkIDAT idat(&png);
        idat.RowBuffers[0] = previous.data();
        idat.RowBuffers[1] = current.data();
        idat.CurrentRow = 1;
        idat.ScanlineBytes = int32_t(cur.size());
        idat.PixelBytes = pixelBytes;
        idat.Unfilter();
        idat.RowBuffers[0] = idat.RowBuffers[1] = nullptr;  // not the chunk's to free
        return Bytes(current.begin() + 1, current.end());
    }
};

TEST_F(UnfilterTest, EachFilterType) {
    const Bytes zero(6, 0);
    const Bytes prev = {200, 100, 50, 10, 20, 255};
    // Sub, 3 bytes per pixel: the first pixel stays, the rest add their left byte.
    EXPECT_EQ(Run(1, {1, 2, 3, 4, 5, 6}, prev, 3), (Bytes{1, 2, 3, 5, 7, 9}));
    // Up, modulo 256.
    EXPECT_EQ(Run(2, {100, 1, 2, 3, 4, 5}, prev, 1), (Bytes{44, 101, 52, 13, 24, 4}));
    // Average on the first scanline: half the left byte only.
    EXPECT_EQ(Run(3, {10, 10, 10, 10}, Bytes(4, 0), 1), (Bytes{10, 15, 17, 18}));
    // Average without overflow: left 255 and up 255 predict 255.
    EXPECT_EQ(Run(3, {255, 1}, {0, 255}, 1), (Bytes{255, 0}));
    // Paeth on the first scanline acts as Sub.
    EXPECT_EQ(Run(4, {1, 2, 3, 4, 5, 6}, zero, 2), Run(1, {1, 2, 3, 4, 5, 6}, zero, 2));
    // Paeth with a previous row: pixel 0 adds up, then the predictor.
    // (left 11, up 30, upper-left 10 predict 30).
    EXPECT_EQ(Run(4, {1, 1}, {10, 30}, 1), (Bytes{11, 31}));
    // None and unknown types: unchanged.
    for (uint8_t type : {0, 5, 7, 255}) EXPECT_EQ(Run(type, {9, 8, 7}, {1, 1, 1}, 1), (Bytes{9, 8, 7}));
}

TEST_F(UnfilterTest, AgreesWithTheFilterOfTheStandard) {
    const SampleImage image = RandomImage(23, 2, 6, 16, 99);  // 8 bytes per pixel
    const Bytes row0 = PackedScanline(image, 0, 0, 1), row1 = PackedScanline(image, 1, 0, 1);
    for (uint8_t type = 0; type < 5; ++type) {
        const Bytes filtered = FilterScanline(type, row1, row0, 8);
        EXPECT_EQ(Run(type, Bytes(filtered.begin() + 1, filtered.end()), row0, 8), row1) << int(type);
    }
}

// Every triple of left, up and upper-left bytes meets Paeth once, in the
// byte path (1-byte pixels, scanline by scanline and eight at a time) and
// the pixel paths (2-byte pixels four at a time, 3-byte pixels in pairs).
// Scanlines come in pairs: in the second, each tested pixel (odd) follows a
// pixel (even) that sets its left neighbour, and the first holds the
// upper-left and up neighbours at the same places. Each channel of a tested
// pixel gets its own triple.
TEST(Unfilter, PaethAgreesWithThePredictorForEveryNeighbourTriple) {
    constexpr int TestedPerRow = 256, Rows = 8;
    for (int pixelBytes : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << pixelBytes << "-byte pixels");
        const int32_t scanline = 2 * TestedPerRow * pixelBytes, stride = scanline + 1;
        const uint32_t triplesPerRow = uint32_t(TestedPerRow * pixelBytes);
        Bytes raw(size_t(Rows) * size_t(scanline)), filtered(size_t(Rows) * size_t(stride));
        const Bytes zero(size_t(stride), 0);
        TPNGObject png;
        TChunkIDAT idat(&png);
        idat.ScanlineBytes = scanline;
        idat.PixelBytes = pixelBytes;
        // One by one (the byte path only), and as the decoder does: several
        // scanlines at once where a path takes them, else one by one.
        const std::vector<bool> modes = pixelBytes == 1 ? std::vector<bool>{false, true} : std::vector<bool>{true};
        int failures = 0;
        for (uint32_t first = 0; first < (1u << 24) && failures < 5; first += Rows / 2 * triplesPerRow) {
            for (uint32_t k = 0; k < Rows / 2 * triplesPerRow; ++k) {
                const uint32_t triple = (first + k) & 0xFFFFFF;
                uint8_t* above = &raw[size_t(k / triplesPerRow * 2) * size_t(scanline)];
                uint8_t* row = above + scanline;
                const uint32_t inRow = k % triplesPerRow;
                const size_t tested = (inRow / pixelBytes * 2 + 1) * pixelBytes + inRow % pixelBytes;
                row[tested - pixelBytes] = uint8_t(triple);          // left
                above[tested] = uint8_t(triple >> 8);                // up
                above[tested - pixelBytes] = uint8_t(triple >> 16);  // upper-left
                row[tested] = uint8_t(triple * 7 + 3);
            }
            Bytes previous;
            for (int r = 0; r < Rows; ++r) {
                const Bytes current(raw.begin() + r * scanline, raw.begin() + (r + 1) * scanline);
                const Bytes row = FilterScanline(4, current, previous, pixelBytes);
                std::copy(row.begin(), row.end(), filtered.begin() + r * stride);
                previous = current;
            }
            for (bool together : modes) {
                Bytes rows = filtered;
                for (int r = 0; r < Rows;) {
                    uint8_t* row = &rows[size_t(r) * size_t(stride)];
                    const uint8_t* prev = r > 0 ? row - stride : zero.data();
                    const int32_t done =
                        together ? UnfilterScanlinesAhead(row, stride, Rows - r, prev, scanline, pixelBytes) : 0;
                    if (done == 0) {
                        idat.RowBuffers[0] = const_cast<uint8_t*>(prev);
                        idat.RowBuffers[1] = row;
                        idat.CurrentRow = 1;
                        idat.Unfilter();
                    }
                    r += std::max(done, 1);
                }
                for (int r = 0; r < Rows; ++r) {
                    if (!std::equal(raw.begin() + r * scanline, raw.begin() + (r + 1) * scanline,
                                    rows.begin() + r * stride + 1)) {
                        ADD_FAILURE() << (together ? "together" : "one by one") << ", scanline " << r
                                      << ", triples from " << first;
                        ++failures;
                    }
                }
            }
        }
        idat.RowBuffers[0] = idat.RowBuffers[1] = nullptr;
    }
}

// Eight scanlines unfiltered as the decoder does (several at once where a
// path takes them, the rest one by one) give back what the filters of the
// standard were given: each pattern of filter types (mixes with and without
// Paeth, unknown types, one type throughout) at widths below, at and around
// multiples of the pixels a register holds.
TEST(Unfilter, GroupsOfScanlinesAgreeWithTheFilterOfTheStandard) {
    constexpr int Rows = 8;
    const uint8_t patterns[][Rows] = {{3, 4, 1, 2, 0, 3, 4, 3}, {3, 1, 3, 2, 3, 0, 1, 3}, {4, 4, 4, 4, 4, 4, 4, 4},
                                      {3, 3, 3, 3, 3, 3, 3, 3}, {4, 3, 5, 4, 3, 1, 255, 3}, {1, 1, 2, 3, 4, 3, 4, 3}};
    uint32_t seed = 12345;
    auto random = [&seed] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
    for (int pixelBytes : {1, 2})
        for (int32_t width : {1, 2, 7, 8, 9, 11, 12, 13, 16, 21, 64})
            for (const auto& types : patterns) {
                SCOPED_TRACE(testing::Message() << pixelBytes << "-byte pixels, width " << width << ", types "
                                                << testing::PrintToString(Bytes(types, types + Rows)));
                const int32_t scanline = width * pixelBytes, stride = scanline + 1;
                std::vector<Bytes> raw(Rows + 1, Bytes(size_t(scanline)));
                for (Bytes& row : raw)
                    for (uint8_t& byte : row) byte = random();
                Bytes rows;  // the scanline above the group, then the group
                rows.push_back(0);
                rows.insert(rows.end(), raw[0].begin(), raw[0].end());
                for (int r = 0; r < Rows; ++r) {
                    const Bytes filtered = FilterScanline(types[r], raw[r + 1], raw[r], pixelBytes);
                    rows.insert(rows.end(), filtered.begin(), filtered.end());
                }
                TPNGObject png;
                TChunkIDAT idat(&png);
                idat.ScanlineBytes = scanline;
                idat.PixelBytes = pixelBytes;
                for (int r = 0; r < Rows;) {
                    uint8_t* row = &rows[size_t(r + 1) * size_t(stride)];
                    const int32_t done = UnfilterScanlinesAhead(row, stride, Rows - r, row - stride, scanline, pixelBytes);
                    if (done == 0) {
                        idat.RowBuffers[0] = row - stride;
                        idat.RowBuffers[1] = row;
                        idat.CurrentRow = 1;
                        idat.Unfilter();
                    }
                    r += std::max(done, 1);
                }
                idat.RowBuffers[0] = idat.RowBuffers[1] = nullptr;
                for (int r = 0; r < Rows; ++r)
                    EXPECT_EQ(Bytes(rows.begin() + (r + 1) * stride + 1, rows.begin() + (r + 2) * stride), raw[r + 1])
                        << "scanline " << r;
            }
}

// Runs of scanlines with one filter type, whole images and Adam7 passes,
// for every pixel size, decode as libpng decodes them; the sequences mix
// runs of Average and Paeth with single scanlines of the other types.
TEST(Unfilter, RunsOfOneFilterTypeAgreeWithLibpng) {
    const std::vector<std::vector<uint8_t>> sequences = {
        {3}, {4}, {3, 3, 4, 4, 3, 4, 1, 4, 4, 4}, {4, 3, 3, 3, 2, 3, 3}, {0, 4, 1, 3, 2, 4, 0, 3, 4}};
    const uint8_t formats[][2] = {{0, 8}, {0, 16}, {2, 8}, {2, 16}, {4, 8}, {6, 8}, {6, 16}};
    for (const auto& f : formats)
        for (uint32_t height : {1u, 2u, 7u, 16u})
            for (const auto& sequence : sequences)
                for (bool adam7 : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "type " << int(f[0]) << " depth " << int(f[1]) << " height "
                                                    << height << " filters " << testing::PrintToString(sequence)
                                                    << (adam7 ? " Adam7" : ""));
                    const SampleImage image = RandomImage(13, height, f[0], f[1], height);
                    PngBuilder builder;
                    builder.Ihdr(image.Width, image.Height, image.BitDepth, image.ColorType, adam7 ? 1 : 0);
                    builder.ImageData(RawImageData(image, adam7, [&](int k) { return sequence[k % sequence.size()]; }));
                    ExpectDecodesLikeLibpng(builder.Iend().Build());
                }
}

}  // namespace
