/*
 * Runs the batch command for the tests and reads back what it wrote. Run calls it in this process
 * and leaves its text in Out and Err, while RunProgram goes through the shell and catches standard
 * error in a scratch file. The mask readers return one level per pixel, top row first, the same
 * shape as LibpngAlpha, so a test can compare the vectors directly. Failed checks inside the
 * readers are recorded without stopping the test.
 */
#include "support/bmp_reader.h"
#include "support/files.h"
#include "support/png_suite.h"
#include "support/small_pngs.h"
#include "support/png_builder.h"
#include "batch_fixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "app/batch.h"

namespace batchtest {

// Emptying both streams first means a test sees only the latest run's text and must copy what it
// needs from an earlier one.
int BatchTest::Run(const std::vector<std::string>& arguments, const std::string& input, bool terminal) {
    Out.str("");
    Err.str("");
    std::istringstream in(input);
    return RunMaskBatch(arguments, TBatchStreams{in, Out, Err, terminal});
}

std::string BatchTest::Write(const std::string& name, const testsupport::Bytes& bytes) {
    std::string path = Dir.File(name);
    testsupport::WriteBytes(path, bytes);
    return path;
}

std::vector<uint8_t> BatchTest::MaskAlpha(const std::string& path) {
    testsupport::BmpFile bmp;
    std::vector<uint8_t> alpha;
    // A file that can't be read gives an empty vector, which then fails the caller's comparison
    // with the expected levels.
    if (!testsupport::ReadBmp24(path, bmp)) return alpha;
    for (int y = 0; y < bmp.Height; ++y)
        for (int x = 0; x < bmp.Width; ++x) {
            EXPECT_EQ(bmp.At(x, y, 0), bmp.At(x, y, 1));
            EXPECT_EQ(bmp.At(x, y, 0), bmp.At(x, y, 2));
            alpha.push_back(bmp.At(x, y, 0));
        }
    return alpha;
}

std::vector<uint8_t> BatchTest::PngMaskLevels(const std::string& path) {
    const testsupport::LibpngImage image = testsupport::ReadWithLibpng(testsupport::ReadBytes(path));
    EXPECT_TRUE(image.Ok) << path << ": " << image.Error;
    EXPECT_EQ(0, image.ColorType) << path;
    EXPECT_EQ(8, image.BitDepth) << path;
    return image.Pixels;
}

std::vector<uint8_t> LibpngAlpha(const testsupport::Bytes& file) {
    const testsupport::LibpngImage image = testsupport::ReadWithLibpng(file, testsupport::LibpngRows::Rgba8);
    EXPECT_TRUE(image.Ok) << image.Error;
    std::vector<uint8_t> alpha;
    for (size_t i = 3; i < image.Pixels.size(); i += 4) alpha.push_back(image.Pixels[i]);
    return alpha;
}

testsupport::Bytes ChunkData(const testsupport::Bytes& file, const char* type) {
    // Starts behind the 8-byte signature. A chunk takes 12 bytes besides its data: length, type
    // and checksum, 4 each. The header chunk with 13 data bytes thus runs from 8 to 33, where the
    // next begins.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length =
            uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
        if (std::equal(type, type + 4, file.begin() + long(at) + 4))
            return testsupport::Bytes(file.begin() + long(at) + 8, file.begin() + long(at + 8 + length));
        at += 12 + size_t(length);
    }
    return {};
}

int RunProgram(const std::string& arguments, std::string* err) {
    std::string command = Quote(ALPHAMASK_BATCH_EXE) + " " + arguments;
    testsupport::TempDir scratch;
    if (err) command += " 2>" + Quote(scratch.File("err"));
    const int status = std::system(command.c_str());
    if (err) *err = testsupport::ReadFile(scratch.File("err"));
    // Follows the shell's own convention, so a program ended by signal 11 gives 139.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    // A single quote can't stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace batchtest
