// Every PngSuite image with an alpha channel gives the mask that ImageMagick
// extracts from it, reduced to 8 bits (16-bit samples: the high byte).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/maskextract.h"
#include "png/pngimage.h"
#include "support/png_suite.h"
#include "support/programs.h"

namespace {

bool HaveConvert() { return !testsupport::FindProgram("convert").empty(); }

// The alpha samples as ImageMagick reads them, one byte per pixel: 8-bit
// files as they are, 16-bit files by their most significant byte.
std::vector<uint8_t> ImageMagickAlpha(const std::string& path, int bitDepth) {
    std::string depth = bitDepth == 16 ? "16" : "8";
    std::string command = "convert '" + path + "' -alpha extract -depth " + depth + " -endian MSB gray:-";
    std::vector<uint8_t> bytes;
    testsupport::RunCommand(command, bytes);
    if (bitDepth != 16) return bytes;
    std::vector<uint8_t> high;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) high.push_back(bytes[i]);
    return high;
}

struct SuiteFile {
    std::string Name;
    int BitDepth;
};

// The valid files of the suite (names not starting with "x") whose colour
// type carries alpha, read from the header bytes.
std::vector<SuiteFile> AlphaFiles() {
    std::vector<SuiteFile> files;
    for (const std::string& name : testsupport::ValidSuiteFiles()) {
        testsupport::Bytes bytes = testsupport::ReadSuiteFile(name);
        if (bytes.size() < 29) continue;
        int colorType = bytes[25];
        if (colorType == 4 || colorType == 6) files.push_back({name, bytes[24]});
    }
    return files;
}

}  // namespace

TEST(MaskSuite, AlphaImagesGiveImageMagicksAlphaChannel) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    std::vector<SuiteFile> files = AlphaFiles();
    ASSERT_GE(files.size(), 10u) << "PngSuite files with alpha in " << testsupport::SuitePath("");
    for (const SuiteFile& file : files) {
        SCOPED_TRACE(file.Name);
        std::string path = testsupport::SuitePath(file.Name);
        TPNGObject png;
        ASSERT_NO_THROW(png.LoadFromFile(path));
        TBitmap work, mask;
        ASSERT_TRUE(ExtractAlphaMask(&png, &work, &mask));
        std::vector<uint8_t> expected = ImageMagickAlpha(path, file.BitDepth);
        ASSERT_EQ(size_t(mask.Width()) * mask.Height(), expected.size());
        int wrong = 0;
        for (int y = 0; y < mask.Height(); ++y) {
            const auto* row = static_cast<const uint8_t*>(mask.ScanLine(y));
            for (int x = 0; x < mask.Width(); ++x) {
                uint8_t a = expected[size_t(y) * mask.Width() + x];
                if (row[3 * x] != a || row[3 * x + 1] != a || row[3 * x + 2] != a) ++wrong;
            }
        }
        EXPECT_EQ(0, wrong) << "pixels that differ";
    }
}
