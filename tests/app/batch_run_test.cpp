// Running over many files: parallel jobs, folders, names from standard
// input, the progress line, exit statuses and stopping.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/files.h"
#include "support/png_suite.h"
#include "support/png_texts.h"
#include "support/small_pngs.h"
#include "support/png_builder.h"
#include "app/batch.h"
#include "app/image_mask.h"
#include "app/progress_line.h"
#include "app/stop_request.h"
#include "batch_fixture.h"

using batchtest::BatchTest;
using batchtest::Quote;
using batchtest::RunProgram;
using testsupport::Bytes;

namespace {

// An RGBA image whose alpha values start at first.
Bytes Image(uint8_t first) {
    return testsupport::RgbaPng({{{1, 1, 1, first}, {2, 2, 2, uint8_t(first + 1)}}, {{3, 3, 3, uint8_t(first + 2)}, {4, 4, 4, 0}}});
}
std::vector<uint8_t> Levels(uint8_t first) { return {first, uint8_t(first + 1), uint8_t(first + 2), 0}; }

}  // namespace

// Several jobs at once do what one job does, and report the failures in the
// order of the files.
TEST_F(BatchTest, ParallelJobsWriteEveryMaskAndReportInOrder) {
    // The first file fails late (an opaque image, found out once it is
    // read), the broken ones at once.
    std::vector<std::string> files = {Write("f099.png", testsupport::RgbPng(1500, 1500, 1, 2, 3))};
    std::string expectedErrors = files[0] + ": " + Format(SOpaqueImage, 2) + "\n";
    for (int i = 0; i < 24; ++i) {
        const std::string name = Dir.File("f" + std::to_string(100 + i) + ".png");
        if (i % 5 == 3) {
            testsupport::WriteFile(name, "broken " + std::to_string(i));
            expectedErrors += name + ": " + testsupport::pngtext::InvalidFileHeader + "\n";
        } else {
            testsupport::WriteBytes(name, Image(uint8_t(i * 10)));
        }
        files.push_back(name);
    }
    for (const char* jobs : {"1", "3", "8"}) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> arguments = {"-j", jobs};
        arguments.insert(arguments.end(), files.begin(), files.end());
        EXPECT_EQ(1, Run(arguments));
        EXPECT_EQ(expectedErrors, Err.str());
        for (int i = 0; i < 24; ++i) {
            const std::string mask = Dir.File("f" + std::to_string(100 + i) + ".mask.bmp");
            if (i % 5 == 3)
                EXPECT_FALSE(testsupport::FileExists(mask));
            else
                EXPECT_EQ(Levels(uint8_t(i * 10)), MaskAlpha(mask)) << mask;
        }
    }
}

TEST_F(BatchTest, FoldersAreWalkedWithRecursive) {
    namespace fs = std::filesystem;
    fs::create_directories(Dir.File("in/sub/deeper"));
    Write("in/a.png", Image(10));
    Write("in/sub/b.PNG", Image(20));
    Write("in/sub/deeper/c.png", Image(30));
    Write("in/sub/c.png", Image(40));  // the same name as deeper/c.png, in another folder
    testsupport::WriteFile(Dir.File("in/sub/notes.txt"), "not a picture");
    testsupport::WriteFile(Dir.File("in/sub/skip.png.txt"), "not a picture");

    // Without -r a folder is a failure that says what to do.
    EXPECT_EQ(1, Run({Dir.File("in")}));
    EXPECT_EQ(Dir.File("in") + ": " + SFolderNeedsRecursive + "\n", Err.str());

    // Into -o DIR the masks go in the matching folders, made as needed.
    fs::create_directory(Dir.File("out"));
    EXPECT_EQ(0, Run({"-r", "-o", Dir.File("out"), Dir.File("in")})) << Err.str();
    EXPECT_EQ(Levels(10), MaskAlpha(Dir.File("out/a.mask.bmp")));
    EXPECT_EQ(Levels(20), MaskAlpha(Dir.File("out/sub/b.mask.bmp")));
    EXPECT_EQ(Levels(30), MaskAlpha(Dir.File("out/sub/deeper/c.mask.bmp")));
    EXPECT_EQ(Levels(40), MaskAlpha(Dir.File("out/sub/c.mask.bmp")));
    EXPECT_EQ((std::vector<std::string>{"a.mask.bmp", "sub"}), testsupport::EntriesOf(Dir.File("out")));

    // Without -o, beside each file.
    EXPECT_EQ(0, Run({"--recursive", Dir.File("in")})) << Err.str();
    EXPECT_EQ(Levels(30), MaskAlpha(Dir.File("in/sub/deeper/c.mask.bmp")));
    EXPECT_EQ(Levels(20), MaskAlpha(Dir.File("in/sub/b.mask.bmp")));
}

TEST_F(BatchTest, NamesComeFromStandardInput) {
    const std::string spaced = Write("with space.png", Image(1));
    const std::string lined = Write("with\nline.png", Image(2));
    const std::string plain = Write("plain.png", Image(3));
    // One a line; empty lines are skipped.
    EXPECT_EQ(0, Run({"-"}, spaced + "\n\n" + plain + "\n")) << Err.str();
    EXPECT_EQ(Levels(1), MaskAlpha(Dir.File("with space.mask.bmp")));
    EXPECT_EQ(Levels(3), MaskAlpha(Dir.File("plain.mask.bmp")));
    // NUL-separated names may hold line breaks; "-" may stand among other files.
    EXPECT_EQ(0, Run({"-0", plain, "-"}, lined + std::string(1, '\0') + spaced + std::string(1, '\0'))) << Err.str();
    EXPECT_EQ(Levels(2), MaskAlpha(Dir.File("with\nline.mask.bmp")));
    // Nothing to read: nothing to do.
    EXPECT_EQ(0, Run({"-"}, ""));
    EXPECT_EQ(2, Run({"-0", plain}));
    EXPECT_NE(std::string::npos, Err.str().find("-0")) << Err.str();
}

TEST_F(BatchTest, WrongArgumentsAreUsageErrors) {
    const std::string a = Write("a.png", Image(1));
    const std::vector<std::string> wrong[] = {
        {"--format", "gif", a}, {"--format"},          {"--threshold", "256", a}, {"--threshold", "-1", a},
        {"--threshold=x", a},   {"-j", "0", a},        {"-j", "two", a},           {"--jobs"},
        {"-j", "4097", a},
        {"-o", "", a},          {"--output=", a},
    };
    for (const auto& arguments : wrong) {
        EXPECT_EQ(2, Run(arguments)) << ::testing::PrintToString(arguments);
        EXPECT_EQ(0u, Err.str().find("alphamask-batch: ")) << Err.str();
        EXPECT_EQ("", Out.str());
    }
    for (const auto& right :
         std::vector<std::vector<std::string>>{{"-j2", a}, {"--jobs=1", a}, {"-j", "4096", a}, {"--format=png", a}}) {
        EXPECT_EQ(0, Run(right)) << ::testing::PrintToString(right) << Err.str();
    }
}

TEST(ProgressText, GivesDoneTotalRateAndTimeLeft) {
    const struct {
        size_t Done, Total;
        double Seconds;
        const char* Text;
    } cases[] = {
        {0, 10, 0.0, "0/10 files"},
        {0, 10, 3.0, "0/10 files"},
        {5, 10, 10.0, "5/10 files, 0.5 files/s, 0:10 left"},
        {300, 1000, 2.0, "300/1000 files, 150.0 files/s, 0:05 left"},
        {1, 7202, 1.0, "1/7202 files, 1.0 files/s, 2:00:01 left"},
        {10, 10, 4.0, "10/10 files, 2.5 files/s, 0:00 left"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Text, ProgressText(c.Done, c.Total, c.Seconds));
}

TEST_F(BatchTest, ProgressLineOnlyOnATerminal) {
    const std::string a = Write("a.png", Image(1));
    const std::string bad = Dir.File("bad.png");
    testsupport::WriteFile(bad, "nope");
    EXPECT_EQ(1, Run({"-j", "1", a, bad}, "", true));
    const std::string shown = Err.str();
    // The line starts at 0 files, is cleared for the failure and drawn again,
    // and stays with the final count.
    EXPECT_EQ(0u, shown.find("\r0/2 files\033[K")) << shown;
    EXPECT_NE(std::string::npos, shown.find("\r\033[K" + bad + ": ")) << shown;
    EXPECT_NE(std::string::npos, shown.find("\r2/2 files, ")) << shown;
    EXPECT_EQ('\n', shown.back());

    EXPECT_EQ(1, Run({"-j", "1", a, bad}));
    EXPECT_EQ(bad + ": " + testsupport::pngtext::InvalidFileHeader + "\n", Err.str());
}

// The program on a terminal shows the line; through a pipe it says nothing.
TEST_F(BatchTest, ProgramShowsProgressOnATerminalOnly) {
    const std::string a = Write("a.png", Image(1));
    std::string err;
    EXPECT_EQ(0, RunProgram(Quote(a), &err));
    EXPECT_EQ("", err);

    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(ALPHAMASK_BATCH_EXE, ALPHAMASK_BATCH_EXE, a.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string shown;
    char buffer[256];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, size_t(n));
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(std::string::npos, shown.find("1/1 files, ")) << shown;
}

TEST_F(BatchTest, ProgramExitStatusesAndVersion) {
    const std::string good = Write("good.png", Image(1));
    EXPECT_EQ(0, RunProgram(Quote(good)));
    EXPECT_EQ(1, RunProgram(Quote(good) + " " + Quote(Dir.File("missing.png")) + " 2>/dev/null"));
    EXPECT_EQ(2, RunProgram("--format 2>/dev/null"));
    EXPECT_EQ(0, RunProgram("--version >" + Quote(Dir.File("version.txt"))));
    EXPECT_EQ(std::string("alphamask-batch ") + ALPHAMASK_VERSION + "\n", testsupport::ReadFile(Dir.File("version.txt")));
    // Names through a pipe, as find -print0 writes them.
    EXPECT_EQ(0, std::system(("find " + Quote(Dir.Path()) + " -name '*.png' -print0 | " + Quote(ALPHAMASK_BATCH_EXE) +
                              " -0 - --format png")
                                 .c_str()));
    EXPECT_TRUE(testsupport::FileExists(Dir.File("good.mask.png")));
}

// A stop asked for before the run starts no file.
TEST_F(BatchTest, AStopRequestStartsNoMoreFiles) {
    const std::string a = Write("a.png", Image(1));
    RequestStop(SIGTERM);
    const int status = Run({a});
    RequestStop(0);
    EXPECT_EQ(128 + SIGTERM, status);
    EXPECT_EQ((std::vector<std::string>{"a.png"}), Dir.Entries());
}

// SIGINT in the middle of a run: the program stops soon, ends as SIGINT
// ends a program, and leaves only whole masks and no temporary files.
TEST_F(BatchTest, InterruptedProgramLeavesOnlyWholeMasks) {
    const int size = 1024, files = 60;
    std::vector<Bytes> rows;
    for (int y = 0; y < size; ++y) {
        Bytes row;
        for (int x = 0; x < size; ++x) row.insert(row.end(), {uint8_t(x * y), uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
        rows.push_back(row);
    }
    const Bytes image = testsupport::PngBuilder().Ihdr(size, size, 8, 6).ImageData(testsupport::FilterNoneRows(rows), {}, 1).Iend().Build();
    std::vector<std::string> arguments = {ALPHAMASK_BATCH_EXE, "-j", "2", "-o", Dir.File("out")};
    std::filesystem::create_directory(Dir.File("out"));
    for (int i = 0; i < files; ++i) arguments.push_back(Write("f" + std::to_string(i) + ".png", image));

    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid_t child;
        ASSERT_EQ(0, posix_spawn(&child, ALPHAMASK_BATCH_EXE, nullptr, nullptr, argv.data(), environ));
        // Wait for the first mask, then stop the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (testsupport::EntriesOf(Dir.File("out")).size() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(signal, WTERMSIG(status));

        const std::vector<std::string> written = testsupport::EntriesOf(Dir.File("out"));
        EXPECT_LT(written.size(), size_t(files)) << "stopped before the end";
        const std::vector<uint8_t> expected = batchtest::LibpngAlpha(image);
        for (const std::string& name : written) {
            ASSERT_NE('.', name[0]) << "a temporary file is left: " << name;
            EXPECT_EQ(expected, MaskAlpha(Dir.File("out/" + name))) << name;
            std::filesystem::remove(Dir.File("out/" + name));
        }
    }
}

// A stop while the names are still awaited on standard input ends the wait.
TEST_F(BatchTest, InterruptedProgramStopsWaitingForNames) {
    int names[2];
    ASSERT_EQ(0, pipe(names));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, names[0], 0);
    posix_spawn_file_actions_addclose(&actions, names[1]);
    std::string program = ALPHAMASK_BATCH_EXE, dash = "-";
    char* argv[] = {&program[0], &dash[0], nullptr};
    pid_t child;
    ASSERT_EQ(0, posix_spawn(&child, ALPHAMASK_BATCH_EXE, &actions, nullptr, argv, environ));
    posix_spawn_file_actions_destroy(&actions);
    close(names[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, SIGINT);
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 1000 && ended == 0; ++waited) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(names[1]);  // ends the wait in any case
    if (ended == 0) waitpid(child, &status, 0);
    EXPECT_EQ(child, ended) << "still waiting for names 10 s after SIGINT";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
}
