// File dialogs: filters, default extension, initial folder, preview, the
// overwrite question, and the answer a test gives in place of a user; the
// worker the previews are loaded on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/app_support.h"
#include "support/png_builder.h"
#include "support/files.h"
#include "support/rgb.h"
#include "support/small_pngs.h"
#include "support/temp_dir.h"
#include "toolkit/forms/dialogs.h"
#include "toolkit/forms/latestworker.h"
#include "toolkit/forms/msgdlg.h"

// Tests the file dialogs without a user, and the background worker that runs only the newest job.
// The helpers for filters, extensions and previews are called directly, while Execute is answered
// by TOpenDialog::ExecuteHook and the overwrite question by MessageBoxHook. Both hooks outlast a
// test, so the tests that set them put them back to null. In the worker tests, jobs write their
// events to a Journal and signal through a Latch, and the test compares the list of events once a
// latch has opened or the worker is gone.
TEST(DialogFilter, SplitsIntoDescriptionsAndMasks) {
    std::vector<TFilterEntry> entries =
        ParseFilter("All (*.bmp;*.png)|*.bmp;*.png|Bitmaps (*.bmp)|*.bmp|Portable Network Graphics (*.png)|*.png");
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("All (*.bmp;*.png)", entries[0].Description);
    EXPECT_EQ((std::vector<std::string>{"*.bmp", "*.png"}), entries[0].Masks);
    EXPECT_EQ("Bitmaps (*.bmp)", entries[1].Description);
    EXPECT_EQ(std::vector<std::string>{"*.bmp"}, entries[1].Masks);
    EXPECT_EQ(std::vector<std::string>{"*.png"}, entries[2].Masks);
    EXPECT_TRUE(ParseFilter("").empty());
    EXPECT_TRUE(ParseFilter("Only a description").empty());
    // Three fields make one full pair; the last description has no masks and is dropped.
    EXPECT_EQ(1u, ParseFilter("Text|*.txt|Dangling").size());
}

// Only the last part of the path counts, so the dot in dir.d is no extension, and neither is the
// one that starts .hidden. A dot at the end is completed, not doubled, and the default may be
// given with or without its own dot.
TEST(DialogDefaultExtension, IsAddedOnlyToNamesWithoutOne) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/tmp/mask", "bmp", "/tmp/mask.bmp"},
        {"/tmp/mask.png", "bmp", "/tmp/mask.png"},
        {"/tmp/mask.BMP", "bmp", "/tmp/mask.BMP"},
        {"/tmp/dir.d/mask", "bmp", "/tmp/dir.d/mask.bmp"},
        {"/tmp/.hidden", "bmp", "/tmp/.hidden.bmp"},
        {"/tmp/mask.", "bmp", "/tmp/mask.bmp"},
        {"/tmp/mask", ".bmp", "/tmp/mask.bmp"},
        {"/tmp/mask", "", "/tmp/mask"},
    };
    for (const auto& [name, ext, expected] : cases) EXPECT_EQ(expected, AddDefaultExtension(name, ext)) << name;
}

TEST(DialogInitialDir, MissingFolderGivesTheHomeFolder) {
    TOpenDialog dialog(nullptr);
    // No folder of this name is expected in the working folder, so the dialog has to fall back.
    dialog.InitialDir = "C:";
    const char* home = std::getenv("HOME");
    ASSERT_NE(nullptr, home);
    EXPECT_EQ(home, dialog.EffectiveInitialDir());
    testsupport::TempDir dir;
    dialog.InitialDir = dir.Path();
    EXPECT_EQ(dir.Path(), dialog.EffectiveInitialDir());
    // An empty setting is not treated as a missing folder: it gives the current folder, not the
    // home folder.
    dialog.InitialDir = "";
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    EXPECT_EQ(cwd, dialog.EffectiveInitialDir());
}

TEST(DialogExecute, AnswerFromTheHook) {
    TSavePictureDialog dialog(nullptr);
    dialog.DefaultExt = "bmp";
    dialog.FileName = "before";
    // The hook stands in for the user: it sets FileName as if typed and returns true for OK or
    // false for cancel. The extension is added after it returns, so /tmp/typed comes out as
    // /tmp/typed.bmp.
    TOpenDialog::ExecuteHook = [](TOpenDialog* d) {
        d->FileName = "/tmp/typed";
        return true;
    };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ("/tmp/typed.bmp", dialog.FileName);
    // The name is changed before the cancel on purpose: Execute has to restore the earlier one.
    TOpenDialog::ExecuteHook = [](TOpenDialog* d) {
        d->FileName = "/tmp/changed-then-cancelled";
        return false;
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ("/tmp/typed.bmp", dialog.FileName) << "a cancel leaves the name as it was";
    // A hook left in place would answer the dialogs of later tests.
    TOpenDialog::ExecuteHook = nullptr;
}

TEST(DialogExecute, PictureDialogsOfferEveryRegisteredFormat) {
    TOpenPictureDialog dialog(nullptr);
    for (const char* entry : {"Portable Network Graphics (*.png)|*.png", "Bitmaps (*.bmp)|*.bmp",
                              "JPEG Image File (*.jpg)|*.jpg"})
        EXPECT_NE(std::string::npos, dialog.Filter.find(entry)) << dialog.Filter;
    EXPECT_TRUE(dialog.HasPreview());
    EXPECT_FALSE(dialog.IsSaveDialog());
    EXPECT_TRUE(TSavePictureDialog(nullptr).IsSaveDialog());
}

TEST(DialogPreview, PictureFilesAreDrawnThroughTheirFormat) {
    testsupport::TempDir dir;
    std::string png = dir.File("half.png");
    testsupport::WriteBytes(png, testsupport::RgbaPng({{{255, 0, 0, 255}, {0, 0, 255, 128}}}));
    std::unique_ptr<TBitmap> preview = LoadPreviewBitmap(png, clWhite);
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(2, preview->Width());
    EXPECT_EQ(1, preview->Height());
    const auto* row = static_cast<const uint8_t*>(preview->ScanLine(0));
    EXPECT_EQ(0, row[0]);  // opaque red: blue, green, red
    EXPECT_EQ(255, row[2]);
    // The preview has four bytes a pixel, so the second pixel starts at row[4] with its blue. Blue
    // is 255 in both the pixel and the white background and stays 255 at any alpha.
    EXPECT_EQ(testsupport::Blend(255, 255, 128), row[4]) << "blue half blended over the background";
    // Red shows the blending: 0 at alpha 128 over 255 leaves about 127.
    EXPECT_EQ(testsupport::Blend(0, 255, 128), row[6]);

    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    bitmap.SaveToFile(dir.File("white.bmp"));
    preview = LoadPreviewBitmap(dir.File("white.bmp"), clBlack);
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(3, preview->Width());
}

TEST(DialogPreview, FilesThatDoNotLoadShowNothing) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("broken.png"), "not really a png");
    testsupport::WriteFile(dir.File("notes.txt"), "text");
    for (const std::string& name : {dir.File("broken.png"), dir.File("notes.txt"), dir.File("missing.png"), dir.Path()})
        EXPECT_EQ(nullptr, LoadPreviewBitmap(name, clWhite)) << name;
    // A picture larger than allowed is not drawn either.
    testsupport::WriteBytes(dir.File("big.png"), testsupport::RgbPng(50, 50, 1, 2, 3));
    // The limit counts pixels: 50 x 50 is 2500, which is over 100 but just fits a limit of 2500.
    EXPECT_EQ(nullptr, LoadPreviewBitmap(dir.File("big.png"), clWhite, 100));
    EXPECT_NE(nullptr, LoadPreviewBitmap(dir.File("big.png"), clWhite, 2500));
}

// A PNG of width x height noisy RGBA pixels (it hardly compresses) split
// into IDAT chunks of 4 KiB, so that reading it takes many reads.
static testsupport::Bytes NoisyPng(int width, int height) {
    std::vector<testsupport::Bytes> rows;
    // A fixed seed gives the same file on every run.
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        testsupport::Bytes row(size_t(width) * 4);
        for (uint8_t& b : row) {
            // The product wraps modulo 2^32, as unsigned arithmetic does. The top byte is used
            // because the low bits of such a generator repeat after a short period.
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        rows.push_back(row);
    }
    testsupport::Bytes raw = testsupport::FilterNoneRows(rows);
    // For 64 x 64 pixels raw holds 64 rows of 1 filter byte and 256 pixel bytes, 16448 in all, so
    // the list has 16448 / 4096 + 1 = 5 sizes.
    return testsupport::PngBuilder()
        .Ihdr(uint32_t(width), uint32_t(height), 8, 6)
        .ImageData(raw, std::vector<size_t>(raw.size() / 4096 + 1, 4096), 1)
        .Iend()
        .Build();
}

TEST(DialogPreview, LoadIsCheckedAtEveryReadAndStopsWhenCancelled) {
    testsupport::TempDir dir;
    std::string png = dir.File("noisy.png");
    testsupport::WriteBytes(png, NoisyPng(64, 64));  // 16 KiB of pixels: more than 4 chunks
    int asked = 0;
    // The callback answers whether to cancel; false lets the load go on, so this run counts how
    // often a full load asks.
    std::unique_ptr<TBitmap> preview = LoadPreviewBitmap(png, clWhite, 1 << 24, [&] {
        ++asked;
        return false;
    });
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(64, preview->Width());
    EXPECT_GE(asked, 5) << "asked through the whole file, not once";

    // Cancels at the first question, early on, and about halfway through the count of the full
    // load.
    for (int stopAt : {1, 3, asked / 2}) {
        int calls = 0;
        // True from call number stopAt onwards. With 3 the answers are false, false, true, and
        // calls must stay at 3: a further question would raise it and fail the check below.
        preview = LoadPreviewBitmap(png, clWhite, 1 << 24, [&] { return ++calls >= stopAt; });
        EXPECT_EQ(nullptr, preview) << stopAt;
        EXPECT_EQ(stopAt, calls) << "nothing read after the load was cancelled";
    }
}

// ---------------------------------------------------------------- worker
namespace {

// A flag one thread raises and others wait for.
class Latch {
public:
    // The flag is set under the mutex, so a waiter cannot miss the change between testing the flag
    // and going to sleep.
    void Open() {
        std::lock_guard<std::mutex> lock(Mutex_);
        Open_ = true;
        Changed_.notify_all();
    }
    // False when it did not open within ten seconds.
    bool Wait() {
        std::unique_lock<std::mutex> lock(Mutex_);
        // The condition is tested before sleeping and after each wake-up, so a latch that opened
        // earlier returns at once and a spurious wake-up does not count.
        return Changed_.wait_for(lock, std::chrono::seconds(10), [this] { return Open_; });
    }

private:
    std::mutex Mutex_;
    std::condition_variable Changed_;
    // Guarded by Mutex_; once true it is not reset, so a latch serves for one event.
    bool Open_ = false;
};

// The events of the jobs, in the order they happened.
class Journal {
public:
    void Add(const std::string& event) {
        std::lock_guard<std::mutex> lock(Mutex_);
        Events_.push_back(event);
    }
    // Returns a copy made under the lock, so the caller can compare it while a job may still be
    // adding events.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(Mutex_);
        return Events_;
    }

private:
    std::mutex Mutex_;
    std::vector<std::string> Events_;
};

// A job that runs until it is cancelled (or ten seconds pass).
TLatestWorker::TJob UntilCancelled(const std::string& name, Journal& journal, Latch& started) {
    // The journal and the latch are held by reference and must outlive the worker; the name is
    // copied because the job runs after this function has returned.
    return [&journal, &started, name](const TLatestWorker::TCancelled& cancelled) {
        journal.Add(name + " runs");
        // Opened after the entry is written, so whoever sees the latch open also finds "runs" in
        // the journal.
        started.Open();
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!cancelled() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Asks once more to tell a cancel from the time limit, so a worker that fails to cancel
        // gives a wrong journal, not a hang.
        journal.Add(cancelled() ? name + " cancelled" : name + " never cancelled");
    };
}

// Asks about the cancel just once, as it starts, and records the answer. The latch is optional and
// opens last, so the entry is already in the journal when a waiter goes on.
TLatestWorker::TJob Quick(const std::string& name, Journal& journal, Latch* done = nullptr) {
    return [&journal, name, done](const TLatestWorker::TCancelled& cancelled) {
        journal.Add(name + (cancelled() ? " runs cancelled" : " runs"));
        if (done) done->Open();
    };
}

}  // namespace

// A newer job, or Cancel and then a newer job: the running one is told to
// stop, the waiting one never runs, the newest does, on the worker's thread.
TEST(LatestWorker, NewJobsAndCancelStopTheRunningJobAndDropTheWaitingOne) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "a newer job");
        Journal journal;
        Latch started, done;
        // Declared after the journal and the latches, so it is destroyed before them and no job is
        // left using them.
        TLatestWorker worker;
        worker.Post(UntilCancelled("A", journal, started));
        // A has to be running before B is posted; otherwise B could replace A while it was still
        // waiting.
        ASSERT_TRUE(started.Wait());
        worker.Post(Quick("B", journal));
        if (cancel) worker.Cancel();
        std::thread::id ranOn;
        worker.Post([&](const TLatestWorker::TCancelled& cancelled) {
            ranOn = std::this_thread::get_id();
            // Builds the quick job and runs it on the spot, passing on the worker's own cancel
            // check. ranOn is set before done opens, so the test can read it after the wait.
            Quick("C", journal, &done)(cancelled);
        });
        ASSERT_TRUE(done.Wait());
        EXPECT_EQ((std::vector<std::string>{"A runs", "A cancelled", "C runs"}), journal.Events());
        EXPECT_NE(std::this_thread::get_id(), ranOn);
    }
}

TEST(LatestWorker, DestructionCancelsTheRunningJobAndWaitsForIt) {
    Journal journal;
    Latch started;
    {
        TLatestWorker worker;
        worker.Post(UntilCancelled("A", journal, started));
        ASSERT_TRUE(started.Wait());
        worker.Post(Quick("B", journal));
    }
    // The worker is gone by now. "A cancelled" must already be there because the destructor waits
    // for the running job, and B must be absent.
    EXPECT_EQ((std::vector<std::string>{"A runs", "A cancelled"}), journal.Events());
}

TEST(LatestWorker, AJobsErrorIsDroppedAndTheNextJobRuns) {
    Journal journal;
    Latch done;
    TLatestWorker worker;
    // An exception that leaves the function of a std::thread ends the whole program, so the worker
    // has to catch it.
    worker.Post([](const TLatestWorker::TCancelled&) { throw std::runtime_error("broken"); });
    worker.Post(Quick("B", journal, &done));
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(std::vector<std::string>{"B runs"}, journal.Events());
}

// ---------------------------------------------------------------- overwrite question
TEST(DialogOverwrite, SaveDialogAsksBeforeAnExistingFileAndNoGoesBackToTheDialog) {
    testsupport::StartApplication();
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("victim.png"), "the user's own picture");
    std::vector<TMessageBoxView> boxes;
    std::deque<TModalResult> replies;
    MessageBoxHook = [&](const TMessageBoxView& box) {
        boxes.push_back(box);
        // With no reply prepared the answer is cancel, so an unexpected question does not go on
        // asking; the count in boxes shows it.
        TModalResult reply = replies.empty() ? mrCancel : replies.front();
        if (!replies.empty()) replies.pop_front();
        return reply;
    };
    std::deque<std::string> typed;
    int shown = 0;
    TOpenDialog::ExecuteHook = [&](TOpenDialog* d) {
        ++shown;
        // No name left to type means that the user cancels the dialog, which also ends the round
        // of questions after a No.
        if (typed.empty()) return false;
        d->FileName = typed.front();
        typed.pop_front();
        return true;
    };

    TSavePictureDialog dialog(nullptr);
    dialog.DefaultExt = "png";
    dialog.Options |= ofOverwritePrompt;
    // "victim" gets its extension first, then the question; No: the dialog
    // again, where another name is chosen.
    typed = {dir.File("victim"), dir.File("fresh.bmp")};
    replies = {mrNo};
    // First round: victim becomes victim.png, which exists, and the answer is No. Second round:
    // fresh.bmp does not exist and is taken without a question, so the dialog is shown twice and
    // one box appears.
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dir.File("fresh.bmp"), dialog.FileName);
    EXPECT_EQ(2, shown);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("victim.png already exists.\nDo you want to replace it?", boxes[0].Text);
    EXPECT_EQ(mtWarning, boxes[0].Type);
    EXPECT_EQ(unsigned(mbYes | mbNo), boxes[0].Buttons);
    EXPECT_EQ(mbNo, boxes[0].DefaultButton) << "Enter keeps the file";
    // Yes: that file.
    typed = {dir.File("victim.png")};
    replies = {mrYes};
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dir.File("victim.png"), dialog.FileName);
    EXPECT_EQ(2u, boxes.size());
    // No, then cancel: nothing chosen.
    typed = {dir.File("victim.png")};
    // Only one name is queued, so the dialog that comes back after the No finds none and cancels.
    replies = {mrNo};
    dialog.FileName = "before";
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ("before", dialog.FileName);
    // boxes is not emptied between the steps: one question from each of the three runs so far.
    EXPECT_EQ(3u, boxes.size());

    // No question without the option, for a new file, or in an open dialog.
    dialog.Options &= ~unsigned(ofOverwritePrompt);
    typed = {dir.File("victim.png")};
    EXPECT_TRUE(dialog.Execute());
    dialog.Options |= ofOverwritePrompt;
    typed = {dir.File("new.png")};
    EXPECT_TRUE(dialog.Execute());
    TOpenPictureDialog open(nullptr);
    open.Options |= ofOverwritePrompt;
    typed = {dir.File("victim.png")};
    EXPECT_TRUE(open.Execute());
    // Still 3, so none of the last three runs asked anything.
    EXPECT_EQ(3u, boxes.size());

    // The hooks refer to local variables of this test and must be cleared before those go away.
    TOpenDialog::ExecuteHook = nullptr;
    MessageBoxHook = nullptr;
}
