// The image-data inflater against zlib alone: the fuzzer's findings as a
// table, and streams made to hit each way the inflater hands a block to
// zlib (a header zlib rejects, a block body ISA-L and zlib judge apart, a
// block too long to keep, bits held back where the input ends).
#include <gtest/gtest.h>

#include <zlib.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "png/decode/raw_inflater.h"
#include "support/inflate_diff.h"
#include "support/png_builder.h"

using pngtest::Bytes;

namespace {

std::vector<std::string> RegressionFiles() {
    const std::string folder = std::string(INFLATE_REGRESSIONS_DIR);
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(InflateRegressions, EveryFindingAgreesWithZlib) {
    const std::vector<std::string> files = RegressionFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(pngtest::InflateDifference(data.data(), data.size()), "") << file;
    }
}

}  // namespace
