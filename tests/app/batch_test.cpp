// The batch command: masks of many files, failures reported per file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include "support/files.h"
#include "support/png_suite.h"
#include "support/png_texts.h"
#include "support/small_pngs.h"
#include "support/png_builder.h"
#include "app/batch.h"
#include "app/maskextract.h"
#include "app/image_mask.h"
#include "batch_fixture.h"

using testsupport::Rgba;

using batchtest::BatchTest;

namespace {

// Runs the batch command on small PNG files in temporary folders and checks its exit status, its
// messages and the alpha levels in the masks it writes. In most tests Write puts an input into the
// fixture's folder and gives its path, Run takes the arguments, Out and Err hold what that one run
// printed, and MaskAlpha reads a mask back. The last test starts the built program through the
// shell instead, to check the real exit status and standard error.
const testsupport::Bytes kRgba = testsupport::RgbaPng({{{1, 2, 3, 10}, {4, 5, 6, 20}}, {{7, 8, 9, 30}, {0, 0, 0, 40}}});
// One pixel with alpha 99, a level and size that kRgba does not have, so a mask made from the
// wrong input shows up.
const testsupport::Bytes kGreyAlpha = testsupport::GreyAlphaPng({{{50, 99}}});

}  // namespace

// The cases fix three rules: one final .png is dropped in either case while other extensions stay,
// an output folder replaces the input's own folder, and a slash at the end of that folder is not
// doubled.
TEST(MaskFileName, NamesTheMaskAfterThePng) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"a.png", "", "a.mask.bmp"},
        {"dir/b.PNG", "", "dir/b.mask.bmp"},
        {"c", "", "c.mask.bmp"},
        {"d.gif", "", "d.gif.mask.bmp"},
        {"e.png.png", "", "e.png.mask.bmp"},
        {"dir/a.png", "out", "out/a.mask.bmp"},
        {"a.png", "out/", "out/a.mask.bmp"},
        {"/abs/dir/f.png", "/tmp", "/tmp/f.mask.bmp"},
    };
    for (const auto& [input, dir, expected] : cases) EXPECT_EQ(expected, MaskFileName(input, dir)) << input;
}

TEST_F(BatchTest, WritesTheMaskOfEveryFileBesideIt) {
    std::string a = Write("a.png", kRgba);
    std::string b = Write("b.png", kGreyAlpha);
    EXPECT_EQ(0, Run({a, b}));
    EXPECT_EQ("", Err.str());
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 40}), MaskAlpha(Dir.File("a.mask.bmp")));
    EXPECT_EQ((std::vector<uint8_t>{99}), MaskAlpha(Dir.File("b.mask.bmp")));
}

// The good file stands between failures, so a run that gave up at the first one would leave no
// mask for it. Status 1 means that at least one file failed.
TEST_F(BatchTest, FailingFilesAreReportedAndTheOthersStillDone) {
    std::string bad = Dir.File("bad.png");
    testsupport::WriteFile(bad, "not a picture");
    std::string rgb = Write("rgb.png", testsupport::RgbPng(2, 2, 1, 2, 3));
    std::string good = Write("good.png", kRgba);
    std::string missing = Dir.File("missing.png");
    EXPECT_EQ(1, Run({bad, rgb, good, missing}));
    std::string errors = Err.str();
    EXPECT_NE(std::string::npos, errors.find(bad + ": " + testsupport::pngtext::InvalidFileHeader + "\n")) << errors;
    EXPECT_NE(std::string::npos, errors.find(rgb + ": " + Format(SOpaqueImage, 2) + "\n")) << errors;
    // Only the start of this message is checked; the other two are compared up to their line end.
    EXPECT_NE(std::string::npos, errors.find(missing + ": Cannot open file")) << errors;
    EXPECT_EQ(std::string::npos, errors.find(good)) << errors;
    EXPECT_EQ(3, std::count(errors.begin(), errors.end(), '\n')) << "one line per failure";
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 40}), MaskAlpha(Dir.File("good.mask.bmp")));
    EXPECT_FALSE(testsupport::FileExists(Dir.File("bad.mask.bmp")));
    EXPECT_FALSE(testsupport::FileExists(Dir.File("rgb.mask.bmp")));
}

TEST_F(BatchTest, MultiLineErrorTextsComeOutOnOneLine) {
    // The PNG component's text for a first chunk other than IHDR holds a line break.
    std::string file = Write("iend.png", testsupport::PngBuilder().Iend().Build());
    EXPECT_EQ(1, Run({file}));
    std::string expected = testsupport::pngtext::IhdrNotFirst;
    // The two characters of the line break become a single space. If the component's text ever
    // lost its break, find would give npos and replace would throw, so the test cannot pass by
    // accident.
    expected.replace(expected.find("\r\n"), 2, " ");
    EXPECT_EQ(file + ": " + expected + "\n", Err.str());
}

TEST_F(BatchTest, OutputFolderTakesTheMasks) {
    std::string a = Write("a.png", kRgba);
    testsupport::TempDir out;
    EXPECT_EQ(0, Run({"-o", out.Path(), a}));
    EXPECT_EQ(std::vector<std::string>{"a.mask.bmp"}, out.Entries());
    EXPECT_EQ(std::vector<std::string>{"a.png"}, Dir.Entries()) << "nothing beside the input";
    // The joined form of the option goes to a folder that already holds a.mask.bmp from the run
    // before, and there must still be just one entry.
    EXPECT_EQ(0, Run({"--output=" + out.Path(), a}));
    EXPECT_EQ(std::vector<std::string>{"a.mask.bmp"}, out.Entries());
}

TEST_F(BatchTest, UnwritableOutputFailsEveryFile) {
    std::string a = Write("a.png", kRgba);
    std::string b = Write("b.png", kGreyAlpha);
    std::string plainFile = Dir.File("plain");
    testsupport::WriteFile(plainFile, "x");
    for (const std::string& out : {plainFile, Dir.File("no-such-folder")}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(1, Run({"-o", out, a, b}));
        std::string errors = Err.str();
        // Position 0 for a, and a preceding line break for b, prove that each file gets its own
        // line and that a comes first.
        EXPECT_EQ(0u, errors.find(a + ": Cannot create file")) << errors;
        EXPECT_NE(std::string::npos, errors.find("\n" + b + ": Cannot create file")) << errors;
    }
    // The full listing also shows that the missing folder was not created and that no partial file
    // was left.
    EXPECT_EQ((std::vector<std::string>{"a.png", "b.png", "plain"}), Dir.Entries());
}

TEST_F(BatchTest, ExistingMaskIsReplacedOnlyByAFinishedOne) {
    std::string a = Write("a.png", kRgba);
    testsupport::WriteFile(Dir.File("a.mask.bmp"), "an earlier mask");
    // An input that fails leaves the earlier file as it was...
    testsupport::WriteFile(a, "broken now");
    EXPECT_EQ(1, Run({a}));
    EXPECT_EQ("an earlier mask", testsupport::ReadFile(Dir.File("a.mask.bmp")));
    // ...and one that works replaces it, leaving no temporary file behind.
    Write("a.png", kRgba);
    EXPECT_EQ(0, Run({a}));
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 40}), MaskAlpha(Dir.File("a.mask.bmp")));
    EXPECT_EQ((std::vector<std::string>{"a.mask.bmp", "a.png"}), Dir.Entries());
}

TEST_F(BatchTest, TwoInputsWithTheSameMaskNameDoNotOverwriteEachOther) {
    testsupport::TempDir one, two, out;
    std::string first = one.File("a.png"), second = two.File("a.png");
    testsupport::WriteBytes(first, kRgba);
    testsupport::WriteBytes(second, kGreyAlpha);
    // Both inputs map to a.mask.bmp in the output folder. The first one named gets it; the second
    // fails with a message that names the first.
    EXPECT_EQ(1, Run({"-o", out.Path(), first, second}));
    EXPECT_EQ(second + ": " + Format(SMaskNameTaken, first.c_str()) + "\n", Err.str());
    // Four levels rather than the single 99 show that the first input's mask was kept.
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 40}), MaskAlpha(out.File("a.mask.bmp")));
}

TEST_F(BatchTest, ArgumentsAreChecked) {
    EXPECT_EQ(0, Run({"--help"}));
    EXPECT_NE(std::string::npos, Out.str().find("Usage: alphamask-batch [OPTION]... FILE.png..."));
    EXPECT_EQ("", Err.str());
    // In turn: no file at all, an option without its value, an unknown option, and a valid option
    // with no file after it.
    const std::vector<std::string> wrong[] = {{}, {"-o"}, {"--frobnicate", "a.png"}, {"-o", "dir"}};
    for (const auto& arguments : wrong) {
        // Status 2 is for wrong arguments, apart from the 1 of a file that failed.
        EXPECT_EQ(2, Run(arguments));
        EXPECT_NE(std::string::npos, Err.str().find("alphamask-batch: ")) << Err.str();
        EXPECT_EQ("", Out.str());
    }
    // After "--" a name that looks like an option is a file.
    std::string dashed = Write("-x.png", kRgba);
    EXPECT_EQ(0, Run({"--", dashed}));
}

// The program itself: exit status and standard error.
TEST_F(BatchTest, ProgramReportsThroughItsExitStatus) {
    std::string good = Write("good.png", kRgba);
    std::string bad = Dir.File("bad.png");
    testsupport::WriteFile(bad, "nope");
    std::string command = std::string("'") + ALPHAMASK_BATCH_EXE + "' '" + good + "' '" + bad + "' 2>'" +
                          Dir.File("stderr.txt") + "'";
    int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit status, so WEXITSTATUS means something only
    // once WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    EXPECT_EQ(bad + ": " + testsupport::pngtext::InvalidFileHeader + "\n",
              testsupport::ReadFile(Dir.File("stderr.txt")));
    EXPECT_TRUE(testsupport::FileExists(Dir.File("good.mask.bmp")));

    status = std::system((std::string("'") + ALPHAMASK_BATCH_EXE + "' --help >/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}
