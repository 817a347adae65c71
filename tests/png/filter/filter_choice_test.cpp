// Filter selection: the candidates of each filter type, the rules of the
// choice (single types, the empty set, ties, short rows), and the filter
// types that whole writes put in front of their rows.
#include <gtest/gtest.h>

#include "png/encode/encode.h"
#include "png/filter/filter.h"
#include "png/pngimage.h"
#include "support/chunk_parser.h"
#include "support/png_builder.h"
#include "support/png_io.h"
#include "support/sample_image.h"
#include "support/scanlines.h"

using namespace testsupport;

namespace {

// A TChunkIDAT with row buffers for every filter type, as a write makes
// them, so that ChooseFilter can be asked about single rows.
class FilterChoice {
public:
    FilterChoice(uint8_t filters, int32_t rowBytes, int32_t pixelBytes, const Bytes& previous = {})
        : Chunk(&Owner) {
        Owner.EncodeFilters = filters;
        Chunk.ScanlineBytes = rowBytes;
        Chunk.PixelBytes = pixelBytes;
        Chunk.RawRow = AllocateEncodeBuffer(size_t(rowBytes), true);
        for (uint8_t*& row : Chunk.FilterRows) row = AllocateEncodeBuffer(size_t(rowBytes), true);
        std::copy(previous.begin(), previous.end(), Chunk.FilterRows[0]);
    }
    ~FilterChoice() {
        FreeEncodeBuffer(Chunk.RawRow);
        for (uint8_t*& row : Chunk.FilterRows) FreeEncodeBuffer(row);
    }
    uint8_t Choose(const Bytes& raw) {
        std::copy(raw.begin(), raw.end(), Chunk.RawRow);
        return Chunk.ChooseFilter();
    }
    Bytes Row(int type) const {
        return Bytes(Chunk.FilterRows[type], Chunk.FilterRows[type] + Chunk.ScanlineBytes);
    }

    TPNGObject Owner;
    TChunkIDAT Chunk;
};

// Every candidate, unfiltered by an independent reversal against the
// previous row, gives back the raw row; entry 0 ends up holding the raw row.
// Rows of every length around the sixteen bytes filtered at once, of random
// bytes and of a few values only (ties and extremes for Paeth and Average).
TEST(ChooseFilter, CandidatesReverseToTheRawRow) {
    for (int pixelBytes : {1, 2, 3, 4, 6, 8}) {
        for (int32_t n : {1, 2, 3, 15, 16, 17, 18, 31, 32, 33, 8 * pixelBytes + 5, 100, 1000}) {
            for (bool fewValues : {false, true}) {
                SCOPED_TRACE("pixel bytes " + std::to_string(pixelBytes) + ", length " + std::to_string(n) +
                             (fewValues ? ", few values" : ""));
                Bytes previous = NoiseBytes(size_t(n), uint32_t(pixelBytes * 1000 + n));
                Bytes raw = NoiseBytes(size_t(n), uint32_t(100 + pixelBytes * 1000 + n));
                if (fewValues) {
                    static const uint8_t values[4] = {0, 1, 128, 255};
                    for (uint8_t& b : previous) b = values[b & 3];
                    for (uint8_t& b : raw) b = values[b & 3];
                }
                FilterChoice choice(AllFilterTypes, n, pixelBytes, previous);
                choice.Choose(raw);
                EXPECT_EQ(choice.Row(0), raw);
                for (uint8_t type = 1; type <= 4; ++type) {
                    SCOPED_TRACE("filter " + std::to_string(type));
                    const std::vector<Scanline> lines = {{0, 0, previous}, {0, type, choice.Row(type)}};
                    EXPECT_EQ(UnfilterScanlines(lines, pixelBytes)[1], raw);
                }
            }
        }
    }
}

// The candidates of the first row are made against zeros, and the previous
// row of the next call is the raw row of this one.
TEST(ChooseFilter, EachRowIsFilteredAgainstTheRowBefore) {
    const Bytes first = NoiseBytes(12, 1), second = NoiseBytes(12, 2);
    FilterChoice choice(pfUp, 12, 3);
    EXPECT_EQ(choice.Choose(first), 2);
    EXPECT_EQ(choice.Row(2), first);
    EXPECT_EQ(choice.Choose(second), 2);
    Bytes difference(12);
    for (size_t i = 0; i < 12; ++i) difference[i] = uint8_t(second[i] - first[i]);
    EXPECT_EQ(choice.Row(2), difference);
}

struct ChoiceCase {
    const char* Name;
    uint8_t Filters;
    int32_t PixelBytes;
    Bytes Previous;
    Bytes Raw;
    uint8_t Expected;
};

TEST(ChooseFilter, Rules) {
    const Bytes ramp = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // Sub: all ones
    const Bytes flat(10, 77);                          // None: all equal
    const Bytes noise = NoiseBytes(10, 5);
    const Bytes zeros(10, 0);
    const std::vector<ChoiceCase> cases = {
        {"a single type is taken without scoring", pfSub, 1, zeros, flat, 1},
        {"Paeth alone", pfPaeth, 1, zeros, flat, 4},
        {"the empty set gives None", 0, 1, zeros, ramp, 0},
        {"None alone", pfNone, 1, zeros, ramp, 0},
        {"the better score wins", pfNone | pfSub, 1, zeros, ramp, 1},
        {"a tie keeps None before Sub", pfNone | pfSub, 1, zeros, flat, 0},
        {"a tie keeps Up before Paeth", pfUp | pfPaeth, 1, noise, noise, 2},
        {"no candidate above 0 gives None though not allowed", pfSub | pfUp, 1, zeros, {10, 50, 200}, 0},
        {"a row of 2 bytes gives None", pfSub | pfUp | pfPaeth, 1, zeros, {9, 9}, 0},
        {"a row of 1 byte gives None", AllFilterTypes, 1, zeros, {9}, 0},
        {"bits above the five types are ignored", uint8_t(0xE0 | pfUp), 1, zeros, ramp, 2},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FilterChoice choice(c.Filters, int32_t(c.Raw.size()), c.PixelBytes,
                            Bytes(c.Previous.begin(), c.Previous.begin() + long(c.Raw.size())));
        EXPECT_EQ(choice.Choose(c.Raw), c.Expected);
    }
}

TEST(FilterScore, CountsBytesRepeatingOneOfTheTwoBefore) {
    const Bytes row = {5, 5, 5, 7, 5, 8, 9, 8, 8};
    // j = 2: 5 = 5; j = 3: no; j = 4: 5 = row[2]; j = 5: no; j = 6: no;
    // j = 7: 8 = row[5]; j = 8: 8 = 8. Positions 0 and 1 never count.
    EXPECT_EQ(FilterScore(row.data(), int32_t(row.size())), 4u);
    EXPECT_EQ(FilterScore(row.data(), 3), 1u);
    EXPECT_EQ(FilterScore(row.data(), 2), 0u);
    EXPECT_EQ(FilterScore(row.data(), 0), 0u);
    // Rows of every length around the sixteen positions counted at once, of
    // three values so that repeats are frequent, against a plain count.
    for (int32_t n = 0; n <= 70; ++n) {
        Bytes candidate = NoiseBytes(size_t(n) + 1000, uint32_t(n));
        for (uint8_t& b : candidate) b %= 3;
        for (int32_t length : {n, n + 1000}) {
            uint32_t expected = 0;
            for (int32_t j = 2; j < length; ++j)
                expected += candidate[size_t(j)] == candidate[size_t(j) - 1] || candidate[size_t(j)] == candidate[size_t(j) - 2];
            EXPECT_EQ(FilterScore(candidate.data(), length), expected) << "length " << length;
        }
    }
}

// ---------------------------------------------------------------- whole writes
struct WrittenLines {
    std::vector<Scanline> Lines;
    std::vector<Bytes> Rows;  // unfiltered
};

WrittenLines WriteAndSplit(const Bytes& file, uint8_t filters, uint8_t interlace) {
    WrittenLines result;
    auto png = LoadPng(file);
    png->EncodeFilters = filters;
    png->InterlaceOnWrite = interlace;
    const TChunkIHDR* header = png->HeaderChunk();
    int32_t rowBytes, pixelBytes;
    png->RowGeometry(rowBytes, pixelBytes);
    const Bytes written = WritePng(*png);
    Bytes raw;
    EXPECT_TRUE(InflateImageData(ParseChunks(written), raw));
    EXPECT_TRUE(SplitScanlines(raw, header->Width, header->Height, header->ColorType, header->BitDepth,
                               interlace == 1, result.Lines));
    result.Rows = UnfilterScanlines(result.Lines, pixelBytes);
    return result;
}

Bytes RgbImage(uint32_t width, uint32_t height) {
    std::vector<Bytes> rows;
    for (uint32_t y = 0; y < height; ++y) rows.push_back(NoiseBytes(size_t(width) * 3, y));
    return PngBuilder().Ihdr(width, height, 8, 2).ImageData(FilterNoneRows(rows)).Iend().Build();
}

TEST(EncodeFilters, DefaultSubFiltersEveryRowOfEveryPass) {
    const Bytes file = RgbImage(11, 9);
    for (uint8_t interlace : {0, 1}) {
        SCOPED_TRACE("interlace " + std::to_string(interlace));
        auto png = LoadPng(file);
        ASSERT_EQ(png->EncodeFilters, pfSub);
        const WrittenLines written = WriteAndSplit(file, png->EncodeFilters, interlace);
        // Adam7 passes of 11 x 9 pixels: 2 + 2 + 1 + 3 + 2 + 5 + 4 rows.
        ASSERT_EQ(written.Lines.size(), interlace ? 19u : 9u);
        for (const Scanline& line : written.Lines) EXPECT_EQ(line.Filter, 1);
    }
}

// {None} and the empty set write every row as it stands; {Up} alone writes
// the first row of the image and of each pass unchanged; with every type
// allowed the rows still reverse to the same raw rows.
TEST(EncodeFilters, SetsOfTypesAgreeOnTheRawRows) {
    const Bytes file = RgbImage(11, 9);
    for (uint8_t interlace : {0, 1}) {
        SCOPED_TRACE("interlace " + std::to_string(interlace));
        const WrittenLines plain = WriteAndSplit(file, pfNone, interlace);
        for (size_t i = 0; i < plain.Lines.size(); ++i) {
            EXPECT_EQ(plain.Lines[i].Filter, 0);
            EXPECT_EQ(plain.Lines[i].Data, plain.Rows[i]);
        }
        const WrittenLines empty = WriteAndSplit(file, 0, interlace);
        for (const Scanline& line : empty.Lines) EXPECT_EQ(line.Filter, 0);
        EXPECT_EQ(empty.Rows, plain.Rows);

        const WrittenLines up = WriteAndSplit(file, pfUp, interlace);
        EXPECT_EQ(up.Rows, plain.Rows);
        for (size_t i = 0; i < up.Lines.size(); ++i) {
            EXPECT_EQ(up.Lines[i].Filter, 2);
            if (i == 0 || up.Lines[i - 1].Pass != up.Lines[i].Pass) {
                EXPECT_EQ(up.Lines[i].Data, plain.Rows[i]);
            }
        }

        const WrittenLines all = WriteAndSplit(file, AllFilterTypes, interlace);
        EXPECT_EQ(all.Rows, plain.Rows);
    }
}

// Rows of fewer than 3 bytes score 0 for every type: with several types
// allowed they are written with None.
TEST(EncodeFilters, RowsShorterThanThreeBytesGetNone) {
    for (uint32_t width : {1u, 2u}) {
        SCOPED_TRACE("width " + std::to_string(width));
        std::vector<Bytes> rows(6, Bytes(width, 40));
        const Bytes file =
            PngBuilder().Ihdr(width, 6, 8, 0).ImageData(FilterNoneRows(rows)).Iend().Build();
        for (const Scanline& line : WriteAndSplit(file, AllFilterTypes, 0).Lines) EXPECT_EQ(line.Filter, 0);
        for (const Scanline& line : WriteAndSplit(file, pfSub | pfUp, 0).Lines) EXPECT_EQ(line.Filter, 0);
    }
}

// A row that repeats itself compresses best as Up (all zeros) after the
// first row; the choice among all five types finds it.
TEST(EncodeFilters, ScoringPicksTheBestTypePerRow) {
    std::vector<Bytes> rows(5, NoiseBytes(30, 9));
    const Bytes file = PngBuilder().Ihdr(10, 5, 8, 2).ImageData(FilterNoneRows(rows)).Iend().Build();
    const WrittenLines all = WriteAndSplit(file, AllFilterTypes, 0);
    ASSERT_EQ(all.Lines.size(), 5u);
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(all.Lines[i].Filter, 2) << "row " << i;
}

}  // namespace
