// Every valid image of the PNG conformance suite, read and written again
// with several writer settings: the output is a PNG that libpng and
// pngcheck accept, that libpng decodes to the samples the image held, whose
// fully transparent pixels are those the image held as such, that this
// component reads back as the same stored image, and that keeps every
// ancillary chunk in its place and unchanged (cHRM chunks excepted, which
// are dropped).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "png/filter/filter.h"
#include "png/pngimage.h"
#include "support/chunk_parser.h"
#include "support/files.h"
#include "support/libpng_reader.h"
#include "support/png_builder.h"
#include "support/png_io.h"
#include "support/png_suite.h"
#include "support/pngcheck.h"
#include "support/shown_image.h"
#include "support/storage_view.h"
#include "support/sample_image.h"
#include "support/temp_dir.h"
#include "support/write_round_trip.h"

using namespace testsupport;

namespace {

struct Setting {
    const char* Name;
    void (*Apply)(TPNGObject&);
};

const Setting Settings[] = {
    {"defaults", [](TPNGObject&) {}},
    {"all-filters", [](TPNGObject& png) { png.EncodeFilters = AllFilterTypes; }},
    {"adam7", [](TPNGObject& png) { png.InterlaceOnWrite = 1; }},
    {"idat-65536", [](TPNGObject& png) { png.SetMaxIdatBytes(65536); }},
};

// The rows libpng should decode from the written file, derived from what it
// decoded from the original: 16-bit samples keep their high byte (low byte
// 0), colour samples of RGB images pass through the component's GammaLut
// and back through its InverseGammaLut, 2-bit grey images become 4-bit
// images of the pixels the component stored, everything else stays.
Bytes ExpectedRows(const LibpngImage& original, const TPNGObject& png) {
    const int channels = original.Channels;
    const int depth = original.BitDepth;
    const TChunkIHDR* header = png.HeaderChunk();
    Bytes rows;
    for (uint32_t y = 0; y < original.Height; ++y) {
        std::vector<uint16_t> samples = original.RowSamples(y);
        for (size_t i = 0; i < samples.size(); ++i) {
            const bool colour = (original.ColorType == 2 || original.ColorType == 6) && int(i % channels) < 3;
            if (depth >= 8) {
                const uint8_t high = uint8_t(depth == 16 ? samples[i] >> 8 : samples[i]);
                const uint8_t value = colour ? png.InverseGammaLut[png.GammaLut[high]] : high;
                samples[i] = depth == 16 ? uint16_t(value << 8) : value;
            } else if (depth == 2 && original.ColorType == 0) {
                samples[i] = (header->ImageRow(y)[i / 2] >> (i % 2 ? 0 : 4)) & 15;
            }
        }
        const Bytes row = PackRow(samples, depth == 2 ? 4 : depth);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
}

// The chunks of the original as they should come out: cHRM dropped, each
// run of IDAT chunks one image data entry.
std::vector<std::string> ExpectedSequence(const std::vector<ChunkRecord>& original) {
    std::vector<ChunkRecord> kept;
    for (const ChunkRecord& chunk : original)
        if (chunk.Type != "cHRM") kept.push_back(chunk);
    return ChunkSequence(kept);
}

bool IsSubset(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    for (const std::string& item : part)
        if (std::find(whole.begin(), whole.end(), item) == whole.end()) return false;
    return true;
}

void CheckWrite(const Setting& setting, const Bytes& original, const std::vector<ChunkRecord>& originalChunks,
                const LibpngImage& originalDecoded, const ShownImage& originalShown, Bytes& written) {
    auto png = LoadPng(original);
    setting.Apply(*png);
    written = WritePng(*png);

    bool complete = false;
    const std::vector<ChunkRecord> chunks = ParseChunks(written, &complete);
    EXPECT_TRUE(complete);
    for (const ChunkRecord& chunk : chunks) EXPECT_TRUE(chunk.CrcOk) << chunk.Type;
    EXPECT_EQ(ChunkSequence(chunks), ExpectedSequence(originalChunks));
    EXPECT_EQ(AncillaryContent(chunks), AncillaryContent(originalChunks));
    const std::vector<uint32_t> lengths = IdatLengths(chunks);
    ASSERT_FALSE(lengths.empty());
    for (size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], png->MaxIdatBytes);
    EXPECT_GE(lengths.back(), 1u);
    EXPECT_LE(lengths.back(), png->MaxIdatBytes);

    const LibpngImage decoded = ReadWithLibpng(written);
    ASSERT_TRUE(decoded.Ok) << decoded.Error;
    EXPECT_TRUE(IsSubset(decoded.Warnings, originalDecoded.Warnings));
    EXPECT_EQ(decoded.Width, originalDecoded.Width);
    EXPECT_EQ(decoded.Height, originalDecoded.Height);
    EXPECT_EQ(decoded.ColorType, originalDecoded.ColorType);
    EXPECT_EQ(decoded.BitDepth, originalDecoded.BitDepth == 2 ? 4 : originalDecoded.BitDepth);
    EXPECT_EQ(decoded.Interlace, png->InterlaceOnWrite);
    EXPECT_TRUE(decoded.Pixels == ExpectedRows(originalDecoded, *png)) << "samples differ";
    Bytes palette;
    for (uint8_t v : originalDecoded.Palette) palette.push_back(png->InverseGammaLut[png->GammaLut[v]]);
    EXPECT_EQ(decoded.Palette, palette);
    EXPECT_EQ(decoded.PaletteAlpha, originalDecoded.PaletteAlpha);
    EXPECT_EQ(TransparencyDifference(originalShown, written), "");

    EXPECT_TRUE(SameStoredImage(*png, *LoadPng(written)));
}

TEST(PngSuiteRoundTrip, EveryValidImageWithEverySetting) {
    const std::vector<std::string> names = ValidSuiteFiles();
    ASSERT_EQ(names.size(), 161u) << "the suite should hold 175 images, 14 of them invalid";

    TempDir dir;
    std::map<std::string, std::vector<std::string>> writtenPaths;  // by setting
    for (const Setting& setting : Settings) std::filesystem::create_directory(dir.File(setting.Name));

    std::vector<std::string> originalPaths;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = SuitePath(name);
        originalPaths.push_back(path);
        const Bytes original = ReadBytes(path);
        const std::vector<ChunkRecord> originalChunks = ParseChunks(original);
        const LibpngImage originalDecoded = ReadWithLibpng(original);
        ASSERT_TRUE(originalDecoded.Ok) << originalDecoded.Error;
        const ShownImage originalShown = ShowImage(original);
        ASSERT_TRUE(originalShown.Ok) << originalShown.Error;
        for (const Setting& setting : Settings) {
            SCOPED_TRACE(setting.Name);
            Bytes written;
            CheckWrite(setting, original, originalChunks, originalDecoded, originalShown, written);
            const std::string out = dir.File(std::string(setting.Name) + "/" + name);
            WriteBytes(out, written);
            writtenPaths[setting.Name].push_back(out);
        }
    }

    if (PngcheckPath().empty()) GTEST_SKIP() << "pngcheck is not installed";
    // pngcheck finds fault with an original or two (cm7n0g04: tIME year 1970);
    // a written file may fail only where its original does.
    std::vector<std::string> originalFailures;
    for (const std::string& path : PngcheckFailures(originalPaths))
        originalFailures.push_back(std::filesystem::path(path).filename().string());
    for (const Setting& setting : Settings)
        for (const std::string& path : PngcheckFailures(writtenPaths[setting.Name])) {
            const std::string name = std::filesystem::path(path).filename().string();
            EXPECT_TRUE(std::find(originalFailures.begin(), originalFailures.end(), name) != originalFailures.end())
                << "pngcheck refuses " << setting.Name << "/" << name;
        }
}

// The write fuzzer's round trip (support/write_round_trip.h) over inputs of
// pseudo-random bytes: images of every format with palettes, keys, gamma
// and text chunks, written with every kind of setting.
TEST(WriteRoundTrip, HoldsForPseudoRandomImagesAndSettings) {
    for (uint32_t seed = 0; seed < 500; ++seed) {
        const Bytes input = NoiseBytes(16 + seed % 200, seed);
        EXPECT_EQ(WriteRoundTrip(input.data(), input.size()), "") << "seed " << seed;
    }
    // An eighth byte of 0 (after the settings and the colour format) chooses
    // one of the rare large images, most of them deflated in blocks on the
    // worker threads.
    for (uint32_t seed = 0; seed < 8; ++seed) {
        Bytes input = NoiseBytes(64, 1000 + seed);
        input[7] = 0;
        EXPECT_EQ(WriteRoundTrip(input.data(), input.size()), "") << "large, seed " << seed;
    }
}

}  // namespace
