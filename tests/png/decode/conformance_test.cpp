// The PngSuite: every valid file decodes to what libpng decodes, after the
// reduction the image storage makes (16-bit samples keep their high byte,
// colour samples, palettes and the grey ramp pass through the gamma table of
// the file's gAMA chunk, alpha unmapped); every broken file ("x" names) is
// refused with the right error kind.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/libpng_compare.h"
#include "support/png_errors.h"
#include "support/png_io.h"
#include "support/png_suite.h"
#include "support/png_texts.h"
#include "support/storage_view.h"

using namespace testsupport;

namespace {

// The error kind each broken file of the suite is refused with.
const std::map<std::string, std::string>& BrokenFiles() {
    static const std::map<std::string, std::string> expected = {
        {"xs1n0g01.png", "EPNGInvalidFileHeader"},  // signature byte 1 changed
        {"xs2n0g01.png", "EPNGInvalidFileHeader"},  // signature byte 2 changed
        {"xs4n0g01.png", "EPNGInvalidFileHeader"},  // signature byte 4 changed
        {"xs7n0g01.png", "EPNGInvalidFileHeader"},  // signature byte 7 changed
        {"xcrn0g04.png", "EPNGInvalidFileHeader"},  // line ends turned into CR LF
        {"xlfn0g04.png", "EPNGInvalidFileHeader"},  // line ends turned into LF
        {"xhdn0g08.png", "EPngInvalidCRC"},         // header CRC wrong
        {"xcsn0g01.png", "EPngInvalidCRC"},         // image data CRC wrong
        {"xc1n0g08.png", "EPngInvalidIHDR"},        // colour type 1
        {"xc9n2c08.png", "EPngInvalidIHDR"},        // colour type 9
        {"xd0n2c08.png", "EPngInvalidIHDR"},        // bit depth 0
        {"xd3n2c08.png", "EPngInvalidIHDR"},        // bit depth 3
        {"xd9n2c08.png", "EPngInvalidIHDR"},        // bit depth 99
        {"xdtn0g01.png", "EPNGNoImageData"},        // no IDAT chunk
    };
    return expected;
}

TEST(PngSuite, FolderHoldsTheWholeSuite) {
    const auto names = SuiteFiles();
    EXPECT_EQ(names.size(), 175u);
    std::set<std::string> broken;
    for (const auto& name : names)
        if (name[0] == 'x') broken.insert(name);
    std::set<std::string> listed;
    for (const auto& entry : BrokenFiles()) listed.insert(entry.first);
    EXPECT_EQ(broken, listed);
}

TEST(PngSuite, EveryValidFileDecodesAsLibpngDecodesIt) {
    int checked = 0;
    for (const auto& name : ValidSuiteFiles()) {
        SCOPED_TRACE(name);
        ExpectDecodesLikeLibpng(ReadSuiteFile(name));
        if (HasFatalFailure()) return;
        ++checked;
    }
    EXPECT_EQ(checked, 161);
}

TEST(PngSuite, EveryBrokenFileIsRefusedWithItsErrorKind) {
    for (const auto& entry : BrokenFiles()) {
        SCOPED_TRACE(entry.first);
        TPNGObject png;
        EXPECT_EQ(ReadError(png, ReadSuiteFile(entry.first)), entry.second);
        // A refused header leaves no storage behind.
        if (entry.second == "EPngInvalidIHDR") {
            ASSERT_TRUE(png.HasHeader());
            EXPECT_FALSE(png.HeaderChunk()->HasStorage());
            EXPECT_EQ(png.HeaderChunk()->AlphaPlane, nullptr);
        }
    }
}

TEST(PngSuite, HeaderOfAnUnsupportedFormatIsRefusedWithItsOwnText) {
    TPNGObject png;
    std::string message;
    EXPECT_EQ(ReadError(png, ReadSuiteFile("xc1n0g08.png"), &message), "EPngInvalidIHDR");
    EXPECT_EQ(message, pngtext::UnsupportedFormat);
}

// Adam7 files and their non-interlaced twins (basi0g01 / basn0g01,
// s05i3p02 / s05n3p02 ...) hold the same picture; the image data split
// over 1, 2, 4 or one-byte IDAT chunks (oi1 ... oi9) gives the same storage.
TEST(PngSuite, TwinsDecodeToIdenticalStorage) {
    auto storageOf = [](const std::string& name) {
        TPNGObject png;
        ReadPng(png, ReadSuiteFile(name));
        return StorageBytes(png.HeaderChunk());
    };
    const auto names = SuiteFiles();
    const std::set<std::string> all(names.begin(), names.end());
    int pairs = 0;
    for (const auto& name : names) {
        if (name[0] == 'x' || name[3] != 'i') continue;
        std::string twin = name;
        twin[3] = 'n';
        if (!all.count(twin)) continue;
        SCOPED_TRACE(name + " / " + twin);
        EXPECT_EQ(storageOf(name), storageOf(twin));
        ++pairs;
    }
    EXPECT_EQ(pairs, 33);

    for (const char* suffix : {"n0g16.png", "n2c16.png"}) {
        const Bytes one = storageOf(std::string("oi1") + suffix);
        for (const char* split : {"oi2", "oi4", "oi9"}) EXPECT_EQ(storageOf(split + std::string(suffix)), one) << split << suffix;
    }
}

}  // namespace
