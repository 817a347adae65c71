// The gamma chunk and the two gamma tables: their values, when they change,
// and what they apply to.
#include <gtest/gtest.h>

#include <numeric>

#include "support/gamma_table.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/png_io.h"
#include "support/storage_view.h"

using namespace testsupport;

namespace {

// Reads a 1 x 1 RGB image whose gAMA chunk has the given body.
void ReadWithGamma(TPNGObject& png, const Bytes& gamaBody) {
    ReadPng(png, PngBuilder()
                     .Ihdr(1, 1, 8, 2)
                     .Chunk("gAMA", gamaBody)
                     .ImageData(FilterNoneRows({{1, 2, 3}}))
                     .Iend()
                     .Build());
}

std::array<uint8_t, 256> Identity() {
    std::array<uint8_t, 256> table;
    std::iota(table.begin(), table.end(), 0);
    return table;
}

std::array<uint8_t, 256> Table(const uint8_t* lut) {
    std::array<uint8_t, 256> table;
    std::copy(lut, lut + 256, table.begin());
    return table;
}

TEST(GammaTables, ResetMakesBothTheIdentity) {
    TPNGObject png;
    EXPECT_EQ(Table(png.GammaLut), (std::array<uint8_t, 256>{}));  // zero until an image is put in
    png.ResetGamma();
    EXPECT_EQ(Table(png.GammaLut), Identity());
    EXPECT_EQ(Table(png.InverseGammaLut), Identity());
}

TEST(GammaTables, DisplayGammaLeavesTheIdentity) {
    TPNGObject png;
    ReadWithGamma(png, GamaBody(45455));
    EXPECT_EQ(Table(png.GammaLut), Identity());
    EXPECT_EQ(Table(png.InverseGammaLut), Identity());
}

TEST(GammaTables, GammaOne) {
    TPNGObject png;
    ReadWithGamma(png, GamaBody(100000));
    EXPECT_EQ(png.GammaLut[0], 0);
    EXPECT_EQ(png.GammaLut[1], 21);
    EXPECT_EQ(png.GammaLut[2], 28);
    EXPECT_EQ(png.GammaLut[128], 186);
    EXPECT_EQ(png.GammaLut[255], 255);
    // The inverse holds, for each displayed value, the largest file value
    // that maps to it; values nothing maps to keep the identity.
    for (int d = 0; d < 256; ++d) {
        int largest = -1;
        for (int v = 0; v < 256; ++v)
            if (png.GammaLut[v] == d) largest = v;
        EXPECT_EQ(png.InverseGammaLut[d], largest < 0 ? d : largest) << d;
    }
}

TEST(GammaTables, TinyValue) {
    TPNGObject png;
    ReadWithGamma(png, GamaBody(1));
    for (int i = 0; i < 255; ++i) ASSERT_EQ(png.GammaLut[i], 0) << i;
    EXPECT_EQ(png.GammaLut[255], 255);
    std::array<uint8_t, 256> inverse = Identity();
    inverse[0] = 254;
    EXPECT_EQ(Table(png.InverseGammaLut), inverse);
}

TEST(GammaTables, PayloadOfAnotherLengthCountsAsOne) {
    for (const Bytes& body : {Bytes{1, 2}, Bytes{0, 1, 0x86, 0xA0, 0}}) {
        TPNGObject png;
        ReadWithGamma(png, body);
        EXPECT_EQ(png.GammaLut[254], 0);
        EXPECT_EQ(png.GammaLut[255], 255);
    }
}

TEST(GammaTables, ZeroChangesNothing) {
    TPNGObject png;
    ReadWithGamma(png, GamaBody(0));
    EXPECT_EQ(Table(png.GammaLut), Identity());
    EXPECT_EQ(Table(png.InverseGammaLut), Identity());
}

TEST(GammaTables, EndsStayFixedAndValuesFollowThePowerLaw) {
    for (uint32_t value : {10000u, 35000u, 45000u, 55000u, 70000u, 100000u, 250000u, 1000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(value);
        TPNGObject png;
        ReadWithGamma(png, GamaBody(value));
        EXPECT_EQ(png.GammaLut[0], 0);
        EXPECT_EQ(png.GammaLut[255], 255);
        EXPECT_EQ(Table(png.GammaLut), ExpectedGammaTable(value));
    }
}

// Values spread over the whole range, about 0.75 % apart, and common ones
// around the display gamma.
TEST(GammaTables, EveryValueMatchesTheExtendedPrecisionPowerLaw) {
    std::vector<uint32_t> values = {45454, 45455, 45456, 50000, 220000};
    for (double v = 1; v < 4294967295.0; v *= 1.0075) values.push_back(uint32_t(v));
    TPNGObject png;
    for (uint32_t value : values) {
        ReadWithGamma(png, GamaBody(value));
        ASSERT_EQ(Table(png.GammaLut), ExpectedGammaTable(value)) << value;
    }
}

TEST(GammaTables, ANewReadStartsFromTheIdentity) {
    TPNGObject png;
    ReadWithGamma(png, GamaBody(100000));
    ReadPng(png, PngBuilder().Ihdr(1, 1, 8, 2).ImageData(FilterNoneRows({{1, 2, 3}})).Iend().Build());
    EXPECT_EQ(Table(png.GammaLut), Identity());
    EXPECT_EQ(Table(png.InverseGammaLut), Identity());
}

// Both tables after reading the gAMA values in order, built from the identity
// the way a single read does it.
std::pair<std::array<uint8_t, 256>, std::array<uint8_t, 256>> TablesAfter(const std::vector<uint32_t>& values) {
    std::array<uint8_t, 256> lut = Identity(), inverse = Identity();
    for (uint32_t value : values) {
        if (value == 0) continue;
        lut = ExpectedGammaTable(value);
        for (int i = 0; i < 256; ++i) inverse[lut[i]] = uint8_t(i);
    }
    return {lut, inverse};
}

// Reads of many files in a row, with values repeated and values new, must
// each give the tables of a fresh computation, also when a second gAMA chunk
// builds on the first (entries of InverseGammaLut it does not hit stay).
TEST(GammaTables, RepeatedReadsMatchAFreshComputation) {
    const std::vector<std::vector<uint32_t>> files = {
        {100000}, {45000}, {100000}, {1}, {55000}, {70000}, {250000}, {35000}, {100000},
        {100000, 1}, {1, 100000}, {45000, 0, 250000}, {250000, 45000}, {1}, {100000}};
    TPNGObject png;
    for (const std::vector<uint32_t>& values : files) {
        SCOPED_TRACE(::testing::PrintToString(values));
        PngBuilder builder;
        builder.Ihdr(1, 1, 8, 2);
        for (uint32_t value : values) builder.Chunk("gAMA", GamaBody(value));
        ReadPng(png, builder.ImageData(FilterNoneRows({{1, 2, 3}})).Iend().Build());
        const auto expected = TablesAfter(values);
        EXPECT_EQ(Table(png.GammaLut), expected.first);
        EXPECT_EQ(Table(png.InverseGammaLut), expected.second);
    }
}

TEST(RaiseToPower, Definition) {
    EXPECT_EQ(RaiseToPower(0, 0), 1);
    EXPECT_EQ(RaiseToPower(0.5L, 0), 1);
    EXPECT_EQ(RaiseToPower(0, 2.5L), 0);
    EXPECT_NEAR(double(RaiseToPower(0.25L, 0.5L)), 0.5, 1e-15);
    EXPECT_NEAR(double(RaiseToPower(0.5L, 2)), 0.25, 1e-15);
    EXPECT_NEAR(double(RaiseToPower(1, 7)), 1.0, 1e-15);
}

TEST(GammaChunk, ValueAccess) {
    TPNGObject png;
    TChunkgAMA gama(&png);
    EXPECT_EQ(gama.GammaValue(), 1u);
    EXPECT_EQ(gama.PayloadSize, 4u);
    gama.SetGammaValue(45455);
    EXPECT_EQ(Bytes(gama.Payload, gama.Payload + 4), (Bytes{0, 0, 0xB1, 0x8F}));
    EXPECT_EQ(gama.GammaValue(), 45455u);
    // Another length counts as 1 and is made 4 bytes long, keeping its first bytes.
    gama.SetGammaValue(0x01020304);
    gama.ResizePayload(2);
    EXPECT_EQ(gama.GammaValue(), 1u);
    EXPECT_EQ(Bytes(gama.Payload, gama.Payload + gama.PayloadSize), (Bytes{1, 2, 0, 0}));
    gama.ResizePayload(6);
    gama.Payload[4] = gama.Payload[5] = 9;
    EXPECT_EQ(gama.GammaValue(), 1u);
    EXPECT_EQ(gama.PayloadSize, 4u);
}

TEST(GammaChunk, CopyTakesTheValueAndLeavesTheTables) {
    TPNGObject source;
    ReadWithGamma(source, GamaBody(100000));
    TChunk* sourceGama = source.ChunkList->ItemAt(1);
    ASSERT_EQ(sourceGama->ClassType(), &TChunkgAMA::ClassInfo);

    TPNGObject target;
    target.ResetGamma();
    TChunkgAMA copy(&target);
    copy.CopyFrom(sourceGama);
    EXPECT_EQ(copy.GammaValue(), 100000u);
    EXPECT_EQ(Table(target.GammaLut), Identity());

    TChunkIEND other(&target);
    EXPECT_EQ(ErrorKindOf([&] { copy.CopyFrom(&other); }), "EPngError");
}

TEST(GammaChunk, ApplyOnlyToWhatIsReadAfterIt) {
    const Bytes plte = {1, 2, 128};
    // gAMA after PLTE: the palette stays as in the file.
    TPNGObject late;
    ReadPng(late, PngBuilder()
                      .Ihdr(1, 1, 8, 3)
                      .Chunk("PLTE", plte)
                      .Chunk("gAMA", GamaBody(100000))
                      .ImageData(FilterNoneRows({{0}}))
                      .Iend()
                      .Build());
    EXPECT_EQ(StoredColor(late.HeaderChunk(), 0, 0), (std::array<uint8_t, 3>{1, 2, 128}));

    // Before it: corrected.
    TPNGObject early;
    ReadPng(early, PngBuilder()
                       .Ihdr(1, 1, 8, 3)
                       .Chunk("gAMA", GamaBody(100000))
                       .Chunk("PLTE", plte)
                       .ImageData(FilterNoneRows({{0}}))
                       .Iend()
                       .Build());
    EXPECT_EQ(StoredColor(early.HeaderChunk(), 0, 0), (std::array<uint8_t, 3>{21, 28, 186}));

    // After the image data: the samples stay as in the file.
    TPNGObject after;
    ReadPng(after, PngBuilder()
                       .Ihdr(1, 1, 8, 2)
                       .ImageData(FilterNoneRows({{1, 2, 128}}))
                       .Chunk("gAMA", GamaBody(100000))
                       .Iend()
                       .Build());
    EXPECT_EQ(StoredColor(after.HeaderChunk(), 0, 0), (std::array<uint8_t, 3>{1, 2, 128}));
    EXPECT_EQ(after.GammaLut[1], 21);
}

}  // namespace
