// The palette and transparency chunks: reading, writing and copying them,
// palette entries, the colour-key rule and the key colour as displayed.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/chunk_parser.h"
#include "support/gamma_table.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/png_io.h"
#include "support/png_suite.h"
#include "support/png_texts.h"
#include "support/sample_image.h"
#include "support/storage_view.h"

using namespace testsupport;

namespace {

Bytes Ramp(int entries) {
    Bytes rgb;
    for (int i = 0; i < entries; ++i) rgb.insert(rgb.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(255 - i)});
    return rgb;
}

// An image of the format whose chunks before the image data are given.
Bytes ImageWith(uint8_t colorType, uint8_t depth, const std::vector<std::pair<std::string, Bytes>>& chunks) {
    const SampleImage image = RandomImage(2, 2, colorType, depth, 1);
    PngBuilder builder;
    builder.Ihdr(2, 2, depth, colorType);
    for (const auto& chunk : chunks) builder.Chunk(chunk.first, chunk.second);
    return builder.ImageData(RawImageData(image, false)).Iend().Build();
}


// ---------------------------------------------------------------- PLTE
TEST(PaletteChunk, LengthsAcceptedAndRefused) {
    struct Case {
        size_t length;
        const char* kind;
    };
    const Case cases[] = {{0, "none"}, {3, "none"}, {768, "none"}, {771, "EPNGInvalidPalette"}, {767, "EPNGInvalidPalette"},
                          {4, "EPNGInvalidPalette"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        TPNGObject png;
        EXPECT_EQ(ReadError(png, ImageWith(3, 8, {{"PLTE", Bytes(c.length, 7)}})), c.kind);
    }
}

TEST(PaletteChunk, EntriesGoIntoTheColorTable) {
    TPNGObject png;
    ReadPng(png, ImageWith(3, 8, {{"PLTE", Ramp(5)}}));
    const TChunkPLTE* plte = FindChunk<TChunkPLTE>(png);
    ASSERT_NE(plte, nullptr);
    EXPECT_EQ(plte->EntryCount, 5);
    EXPECT_EQ(plte->EntryColor(4), 0x0408FBu);
    const RGBQUAD& entry = png.HeaderChunk()->DibInfo.bmiColors[3];
    EXPECT_EQ(entry.rgbRed, 3);
    EXPECT_EQ(entry.rgbGreen, 6);
    EXPECT_EQ(entry.rgbBlue, 252);
    EXPECT_EQ(entry.rgbReserved, 0);
    std::string message;
    EXPECT_EQ(ErrorKindOf([&] { plte->EntryColor(5); }, &message), "EPngError");
    EXPECT_EQ(message, pngtext::MissingPaletteEntry);
}

TEST(PaletteChunk, EmptyPaletteHasNoEntry) {
    TPNGObject png;
    ReadPng(png, ImageWith(3, 8, {{"PLTE", {}}}));
    EXPECT_EQ(FindChunk<TChunkPLTE>(png)->EntryCount, 0);
    EXPECT_EQ(ErrorKindOf([&] { FindChunk<TChunkPLTE>(png)->EntryColor(0); }), "EPngError");
}

TEST(PaletteChunk, GammaCorrectedAndWrittenBackThroughTheInverse) {
    Bytes everyValue;
    for (int i = 0; i < 256; ++i) everyValue.insert(everyValue.end(), {uint8_t(i), uint8_t(i), uint8_t(255 - i)});
    TPNGObject png;
    ReadPng(png, ImageWith(3, 8, {{"gAMA", GamaBody(100000)}, {"PLTE", everyValue}}));
    const auto lut = ExpectedGammaTable(100000);
    EXPECT_EQ(FindChunk<TChunkPLTE>(png)->EntryColor(128), uint32_t(lut[128]) << 16 | uint32_t(lut[128]) << 8 | lut[127]);

    const Bytes written = WrittenChunkData(*FindChunk<TChunkPLTE>(png), "PLTE");
    ASSERT_EQ(written.size(), 768u);
    // v comes back as the largest value that the table maps where v goes.
    for (int v = 0; v < 256; ++v) {
        int largest = 0;
        for (int w = 0; w < 256; ++w)
            if (lut[w] == lut[v]) largest = w;
        ASSERT_EQ(written[3 * v], largest) << v;
    }
}

TEST(PaletteChunk, CopyTakesTheCountOnly) {
    TPNGObject png;
    ReadPng(png, ImageWith(3, 8, {{"PLTE", Ramp(7)}}));
    TPNGObject other;
    TChunkPLTE copy(&other);
    copy.CopyFrom(FindChunk<TChunkPLTE>(png));
    EXPECT_EQ(copy.EntryCount, 7);
    EXPECT_EQ(copy.PayloadSize, 0u);
    TChunkIEND iend(&other);
    EXPECT_EQ(ErrorKindOf([&] { copy.CopyFrom(&iend); }), "EPngError");
}

// ---------------------------------------------------------------- tRNS
TEST(TransparencyChunk, ColorKeyRuleOfIndexedImages) {
    struct Case {
        Bytes alpha;
        bool colorKey;
        TColor key;  // entry i of Ramp(16) is red i, green 2i, blue 255 - i
    };
    const Case cases[] = {
        {{0, 255}, true, 0xFF0000},
        {{255, 255, 0}, true, 0xFD0402},
        {{0, 128, 255}, false, 0xFF0000},  // two entries below 255
        {{0, 0}, false, 0xFF0000},
        {{128}, false, 0},                 // partial alpha: per-pixel transparency
        {{255, 254}, false, 0},
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.alpha));
        TPNGObject png;
        ReadPng(png, ImageWith(3, 4, {{"PLTE", Ramp(16)}, {"tRNS", c.alpha}}));
        const TChunktRNS* trns = FindChunk<TChunktRNS>(png);
        EXPECT_EQ(trns->IsColorKey, c.colorKey);
        EXPECT_EQ(trns->KeyColor(), c.key);
        for (size_t i = c.alpha.size(); i < 256; ++i) ASSERT_EQ(trns->EntryAlpha[i], 255) << i;
    }
}

TEST(TransparencyChunk, TooLong) {
    TPNGObject png;
    EXPECT_EQ(ReadError(png, ImageWith(3, 8, {{"PLTE", Ramp(256)}, {"tRNS", Bytes(257, 0)}})), "EPNGInvalidPalette");
    EXPECT_EQ(ReadError(png, ImageWith(3, 8, {{"PLTE", Ramp(256)}, {"tRNS", Bytes(256, 0)}})), "none");
}

// The key as the image shows it: the sample reduced as the pixels are, then
// through the colour table (grey) or the gamma table (RGB).
// The key as the image shows it, and as it is written: in the form the
// written samples take (16-bit samples as their high byte and a zero byte,
// 2-bit grey as the 4-bit cell the storage holds, colours back through the
// inverse of the gamma table), so that a save changes neither which pixels
// are transparent nor the key colour shown.
TEST(TransparencyChunk, KeyColorAsDisplayedAndAsWritten) {
    struct Case {
        const char* what;
        uint8_t colorType, depth;
        Bytes key;
        uint32_t gamma;
        TColor expected;
        Bytes written;
    };
    const auto lut = ExpectedGammaTable(100000);
    auto grey = [](uint8_t g) { return TColor(g | g << 8 | g << 16); };
    // The largest sample the gamma table shows as it shows v: what the
    // inverse table gives back for a stored (displayed) colour.
    auto back = [&](uint8_t v) {
        int i = 255;
        while (lut[i] != lut[v]) --i;
        return uint8_t(i);
    };
    const Case cases[] = {
        {"grey 8", 0, 8, {0x00, 0x80}, 0, grey(0x80), {0x00, 0x80}},
        {"grey 8 with gamma", 0, 8, {0x00, 0x80}, 100000, grey(lut[0x80]), {0x00, 0x80}},
        {"grey 16: high byte", 0, 16, {0x12, 0x34}, 0, grey(0x12), {0x12, 0x00}},
        {"grey 4", 0, 4, {0x00, 0x0A}, 0, grey(170), {0x00, 0x0A}},
        {"grey 2: cell 5 times", 0, 2, {0x00, 0x02}, 0, grey(170), {0x00, 0x0A}},
        {"grey 1", 0, 1, {0x00, 0x01}, 0, grey(255), {0x00, 0x01}},
        {"grey 1 with gamma", 0, 1, {0x00, 0x01}, 100000, grey(255), {0x00, 0x01}},
        {"grey 4 with gamma", 0, 4, {0x00, 0x03}, 100000, grey(lut[51]), {0x00, 0x03}},
        {"RGB 8", 2, 8, {0, 0x10, 0, 0x20, 0, 0x30}, 0, 0x302010, {0, 0x10, 0, 0x20, 0, 0x30}},
        {"RGB 8 with gamma", 2, 8, {0, 1, 0, 2, 0, 128}, 100000, TColor(lut[1] | lut[2] << 8 | lut[128] << 16),
         {0, back(1), 0, back(2), 0, back(128)}},
        {"RGB 8 with gamma, near white", 2, 8, {0, 254, 0, 255, 0, 253}, 100000,
         TColor(lut[254] | lut[255] << 8 | lut[253] << 16), {0, back(254), 0, back(255), 0, back(253)}},
        {"RGB 16: high bytes", 2, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, 0, 0x9A5612,
         {0x12, 0, 0x56, 0, 0x9A, 0}},
        {"RGB 16 with gamma", 2, 16, {1, 0xFF, 2, 0xFF, 128, 0}, 100000, TColor(lut[1] | lut[2] << 8 | lut[128] << 16),
         {back(1), 0, back(2), 0, back(128), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, Bytes>> chunks;
        if (c.gamma) chunks.push_back({"gAMA", GamaBody(c.gamma)});
        chunks.push_back({"tRNS", c.key});
        TPNGObject png;
        ReadPng(png, ImageWith(c.colorType, c.depth, chunks));
        const TChunktRNS* trns = FindChunk<TChunktRNS>(png);
        EXPECT_TRUE(trns->IsColorKey);
        EXPECT_EQ(trns->KeyColor(), c.expected);
        // Saved twice: the key written as the samples are, and shown as before.
        for (int save = 0; save < 2; ++save) {
            const Bytes file = WritePng(png);
            const std::vector<ChunkRecord> written = ParseChunks(file);
            const auto chunk = std::find_if(written.begin(), written.end(), [](const ChunkRecord& r) { return r.Type == "tRNS"; });
            ASSERT_NE(chunk, written.end());
            EXPECT_EQ(chunk->Data, c.written);
            EXPECT_EQ(trns->KeyColor(), c.expected) << "after saving";
        }
    }
}

TEST(TransparencyChunk, KeyOfTheSuiteFileTbbn0g04) {
    // 4-bit grey with a tRNS key; the key sample's pixels show as the key colour.
    TPNGObject png;
    ReadPng(png, ReadSuiteFile("tbbn0g04.png"));
    const TChunktRNS* trns = FindChunk<TChunktRNS>(png);
    ASSERT_NE(trns, nullptr);
    const unsigned sample = trns->EntryAlpha[0] << 8 | trns->EntryAlpha[1];
    ASSERT_LT(sample, 16u);
    const TChunkIHDR* h = png.HeaderChunk();
    bool found = false;
    for (uint32_t y = 0; y < h->Height; ++y)
        for (uint32_t x = 0; x < h->Width; ++x)
            if (StoredIndex(h, x, y) == sample) {
                const auto rgb = StoredColor(h, x, y);
                EXPECT_EQ(trns->KeyColor(), TColor(rgb[0] | rgb[1] << 8 | rgb[2] << 16));
                found = true;
            }
    EXPECT_TRUE(found);
}

TEST(TransparencyChunk, OtherColorTypesReadAndWriteButChangeNothing) {
    for (uint8_t colorType : {4, 6}) {
        TPNGObject png;
        ReadPng(png, ImageWith(colorType, 8, {{"tRNS", {1, 2, 3}}}));
        TChunktRNS* trns = FindChunk<TChunktRNS>(png);
        EXPECT_FALSE(trns->IsColorKey);
        EXPECT_EQ(trns->KeyColor(), 0);
        EXPECT_EQ(WrittenChunkData(*trns, "tRNS"), (Bytes{1, 2, 3}));
    }
}

TEST(TransparencyChunk, SetKeyColor) {
    {
        TPNGObject png;
        ReadPng(png, ImageWith(0, 8, {}));
        TChunktRNS trns(&png);
        trns.SetKeyColor(0x123456);
        EXPECT_TRUE(trns.IsColorKey);
        EXPECT_EQ(WrittenChunkData(trns, "tRNS"), (Bytes{0, 0x56}));
        EXPECT_EQ(trns.KeyColor(), 0x565656);
    }
    {
        TPNGObject png;
        ReadPng(png, ImageWith(2, 8, {}));
        TChunktRNS trns(&png);
        trns.SetKeyColor(0x123456);
        EXPECT_EQ(WrittenChunkData(trns, "tRNS"), (Bytes{0, 0x56, 0, 0x34, 0, 0x12}));
    }
    {
        TPNGObject png;
        ReadPng(png, ImageWith(3, 4, {{"PLTE", Ramp(16)}}));
        TChunktRNS trns(&png);
        trns.SetKeyColor(TColor(3 | 6 << 8 | 252 << 16));  // entry 3
        EXPECT_TRUE(trns.IsColorKey);
        EXPECT_EQ(WrittenChunkData(trns, "tRNS"), (Bytes{255, 255, 255, 0}));
        EXPECT_EQ(trns.KeyColor(), TColor(3 | 6 << 8 | 252 << 16));
        trns.SetKeyColor(0x010203);  // in no entry: entry 0
        EXPECT_EQ(WrittenChunkData(trns, "tRNS"), (Bytes{0}));
        EXPECT_EQ(trns.EntryAlpha[1], 0);
    }
}

TEST(TransparencyChunk, CopyTakesAlphaKeyAndPayload) {
    TPNGObject png;
    ReadPng(png, ImageWith(3, 4, {{"PLTE", Ramp(16)}, {"tRNS", {255, 0}}}));
    TPNGObject other;
    TChunktRNS copy(&other);
    copy.CopyFrom(FindChunk<TChunktRNS>(png));
    EXPECT_TRUE(copy.IsColorKey);
    EXPECT_EQ(copy.EntryAlpha[1], 0);
    EXPECT_EQ(copy.EntryAlpha[2], 255);
    EXPECT_EQ(Bytes(copy.Payload, copy.Payload + copy.PayloadSize), (Bytes{255, 0}));
    TChunkIEND iend(&other);
    EXPECT_EQ(ErrorKindOf([&] { copy.CopyFrom(&iend); }), "EPngError");
}

}  // namespace
