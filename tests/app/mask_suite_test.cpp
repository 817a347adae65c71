// Every PngSuite image with an alpha channel gives the mask that ImageMagick
// extracts from it, reduced to 8 bits (16-bit samples: the high byte).
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/maskextract.h"
#include "support/app_support.h"

namespace {

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

// The alpha samples as ImageMagick reads them, one byte per pixel: 8-bit
// files as they are, 16-bit files by their most significant byte.
std::vector<uint8_t> ImageMagickAlpha(const std::string& path, int bitDepth) {
    std::string depth = bitDepth == 16 ? "16" : "8";
    std::string command = "convert '" + path + "' -alpha extract -depth " + depth + " -endian MSB gray:-";
    std::vector<uint8_t> bytes;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return bytes;
    uint8_t buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.insert(bytes.end(), buffer, buffer + count);
    pclose(pipe);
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
    DIR* dir = opendir(PNGSUITE_DIR);
    if (dir == nullptr) return files;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0 || name[0] == 'x') continue;
        pngtest::Bytes bytes = apptest::ReadBytes(std::string(PNGSUITE_DIR) + "/" + name);
        if (bytes.size() < 29) continue;
        int colorType = bytes[25];
        if (colorType == 4 || colorType == 6) files.push_back({name, bytes[24]});
    }
    closedir(dir);
    return files;
}

}  // namespace

TEST(MaskSuite, AlphaImagesGiveImageMagicksAlphaChannel) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    std::vector<SuiteFile> files = AlphaFiles();
    ASSERT_GE(files.size(), 10u) << "PngSuite files with alpha under " << PNGSUITE_DIR;
    for (const SuiteFile& file : files) {
        SCOPED_TRACE(file.Name);
        std::string path = std::string(PNGSUITE_DIR) + "/" + file.Name;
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
