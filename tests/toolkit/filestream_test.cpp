// File streams and the atomic save.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"
#include "toolkit/classes.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

std::string ReadAll(TStream& stream, int64_t count) {
    std::string text(static_cast<size_t>(count), '\0');
    text.resize(static_cast<size_t>(stream.Read(&text[0], count)));
    return text;
}

void WriteText(TStream& stream, const std::string& text) {
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// Runs the action and returns the message of the error of class E it raises.
template <class E, class F>
std::string ErrorText(F&& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error of the expected class)";
}

}  // namespace

TEST(FileStream, CreateWriteReadBack) {
    TempDir dir;
    const std::string name = dir.File("a.bin");
    {
        TFileStream out(name, fmCreate);
        WriteText(out, "0123456789");
        EXPECT_EQ(out.Size(), 10);
        EXPECT_EQ(out.FileName(), name);
    }
    TFileStream in(name, fmOpenRead);
    EXPECT_EQ(ReadAll(in, 4), "0123");
    EXPECT_EQ(ReadAll(in, 100), "456789");  // short read at the end
    EXPECT_EQ(ReadAll(in, 1), "");
    EXPECT_EQ(in.Size(), 10);
    EXPECT_EQ(in.Position(), 10);
}

TEST(FileStream, CreateTruncatesAndOpenForWritingDoesNot) {
    TempDir dir;
    const std::string name = dir.File("t.bin");
    WriteFile(name, "long old content");
    {
        TFileStream s(name, fmOpenWrite);
        WriteText(s, "NEW");
    }
    EXPECT_EQ(ReadFile(name), "NEWg old content");
    { TFileStream s(name, fmCreate); }
    EXPECT_EQ(ReadFile(name), "");
}

TEST(FileStream, SeekFromEveryOriginAndSetSize) {
    TempDir dir;
    TFileStream s(dir.File("s.bin"), fmCreate);
    WriteText(s, "0123456789");
    EXPECT_EQ(s.Seek(2, soBeginning), 2);
    EXPECT_EQ(s.Seek(3, soCurrent), 5);
    EXPECT_EQ(s.Seek(-1, soCurrent), 4);
    EXPECT_EQ(s.Seek(-3, soEnd), 7);
    EXPECT_EQ(ReadAll(s, 10), "789");
    EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);

    s.SetPosition(8);
    s.SetSize(4);  // shrinking pulls the position back to the end
    EXPECT_EQ(s.Size(), 4);
    EXPECT_EQ(s.Position(), 4);
    s.SetSize(6);  // growing adds zeros and keeps the position
    EXPECT_EQ(s.Position(), 4);
    s.SetPosition(0);
    EXPECT_EQ(ReadAll(s, 10), std::string("0123\0\0", 6));
}

TEST(FileStream, OffsetsBeyondTwoGigabytes) {
    TempDir dir;
    const int64_t far = (int64_t(3) << 30) + 5;  // sparse: takes no disk space
    TFileStream s(dir.File("big.bin"), fmCreate);
    EXPECT_EQ(s.Seek(far, soBeginning), far);
    WriteText(s, "end");
    EXPECT_EQ(s.Size(), far + 3);
    EXPECT_EQ(s.Seek(-3, soEnd), far);
    EXPECT_EQ(ReadAll(s, 3), "end");
    s.SetPosition(far - 2);
    EXPECT_EQ(ReadAll(s, 5), std::string("\0\0e", 3) + "nd");
}

TEST(FileStream, OpenFailuresNameTheFileAndTheReason) {
    TempDir dir;
    const std::string missing = dir.File("missing.png");
    EXPECT_EQ(ErrorText<EFOpenError>([&] { TFileStream s(missing, fmOpenRead); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    // Linux would open a folder for reading; the stream refuses at once.
    EXPECT_EQ(ErrorText<EFOpenError>([&] { TFileStream s(dir.Path(), fmOpenRead | fmShareDenyWrite); }),
              "Cannot open file \"" + dir.Path() + "\". Is a directory");
    EXPECT_EQ(ErrorText<EFCreateError>([&] { TFileStream s(dir.Path(), fmCreate); }),
              "Cannot create file \"" + dir.Path() + "\". Is a directory");

    // Failures that happen even for root: a missing folder, a file as folder.
    const std::string underMissing = dir.File("no/such/folder/x.bmp");
    EXPECT_EQ(ErrorText<EFCreateError>([&] { TFileStream s(underMissing, fmCreate); }),
              "Cannot create file \"" + underMissing + "\". No such file or directory");
    WriteFile(dir.File("plain"), "x");
    const std::string inFile = dir.File("plain/x.bmp");
    EXPECT_EQ(ErrorText<EFCreateError>([&] { TFileStream s(inFile, fmCreate); }),
              "Cannot create file \"" + inFile + "\". Not a directory");
}

TEST(FileStream, FailingSystemCallsRaiseReadAndWriteErrors) {
    TempDir dir;
    const std::string name = dir.File("r.bin");
    WriteFile(name, "abc");
    {
        TFileStream readOnly(name, fmOpenRead);
        char c = 'x';
        EXPECT_EQ(ErrorText<EWriteError>([&] { readOnly.Write(&c, 1); }),
                  "Cannot write file \"" + name + "\". Bad file descriptor");
    }
    {
        TFileStream writeOnly(name, fmOpenWrite);
        char c;
        EXPECT_EQ(ErrorText<EReadError>([&] { writeOnly.Read(&c, 1); }),
                  "Cannot read file \"" + name + "\". Bad file descriptor");
    }
    // A full disk says so.
    if (access("/dev/full", W_OK) == 0) {
        TFileStream full("/dev/full", fmOpenWrite);
        EXPECT_EQ(ErrorText<EWriteError>([&] { WriteText(full, "data"); }),
                  "Cannot write file \"/dev/full\". No space left on device");
    }
}

TEST(FileStream, ShareDenyWriteTakesASharedLockButDoesNotNeedIt) {
    TempDir dir;
    const std::string name = dir.File("l.bin");
    WriteFile(name, "abc");
    int other = open(name.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    {
        TFileStream s(name, fmOpenRead | fmShareDenyWrite);
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);  // a writer's lock is refused
        EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), 0);  // another reader's is not
        flock(other, LOCK_UN);
    }
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);  // released with the stream
    {
        // Somebody else holds the file exclusively: it still opens.
        TFileStream s(name, fmOpenRead | fmShareDenyWrite);
        EXPECT_EQ(ReadAll(s, 3), "abc");
    }
    close(other);
}

// ---------------------------------------------------------------- atomic save
TEST(AtomicSave, ReplacesTheFileAndLeavesNothingElse) {
    TempDir dir;
    const std::string name = dir.File("out.bmp");
    WriteFile(name, "old");
    SaveFileAtomically(name, [](TStream* s) { WriteText(*s, "new content"); });
    EXPECT_EQ(ReadFile(name), "new content");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});
}

TEST(AtomicSave, AWriterThatFailsLeavesTheEarlierFileAndNoTemporary) {
    TempDir dir;
    const std::string name = dir.File("out.bmp");
    WriteFile(name, "earlier");
    EXPECT_THROW(SaveFileAtomically(name,
                                    [](TStream* s) {
                                        WriteText(*s, "half");
                                        throw EWriteError("disk full (simulated)");
                                    }),
                 EWriteError);
    EXPECT_EQ(ReadFile(name), "earlier");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});

    // Without an earlier file nothing appears.
    const std::string fresh = dir.File("fresh.bmp");
    EXPECT_THROW(SaveFileAtomically(fresh, [](TStream*) { throw EWriteError("no"); }), EWriteError);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});
}

TEST(AtomicSave, AWriteErrorNamesTheTargetNotTheTemporary) {
    TempDir dir;
    const std::string name = dir.File("mask.bmp");
    std::string message = ErrorText<EWriteError>([&] {
        SaveFileAtomically(name, [](TStream* s) {
            auto* file = static_cast<TFileStream*>(s);
            throw EWriteError("Cannot write file \"" + file->FileName() + "\". No space left on device");
        });
    });
    EXPECT_EQ(message, "Cannot write file \"" + name + "\". No space left on device");
}

TEST(AtomicSave, NewFileGetsTheUsualModeNotThePrivateOne) {
    TempDir dir;
    const std::string name = dir.File("mode.bin");
    mode_t saved = umask(027);
    SaveFileAtomically(name, [](TStream* s) { WriteText(*s, "x"); });
    umask(saved);
    struct stat info;
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(AtomicSave, AFolderThatCannotTakeTheFileIsReportedForTheTarget) {
    TempDir dir;
    const std::string underMissing = dir.File("gone/out.bmp");
    EXPECT_EQ(ErrorText<EFCreateError>(
                  [&] { SaveFileAtomically(underMissing, [](TStream*) {}); }),
              "Cannot create file \"" + underMissing + "\". No such file or directory");
    WriteFile(dir.File("plain"), "x");
    const std::string inFile = dir.File("plain/out.bmp");
    EXPECT_EQ(ErrorText<EFCreateError>([&] { SaveFileAtomically(inFile, [](TStream*) {}); }),
              "Cannot create file \"" + inFile + "\". Not a directory");
}

TEST(AtomicSave, AFailedCommitRaisesAndRemovesTheTemporary) {
    TempDir dir;
    // A non-empty folder of the target's name cannot be replaced by a file.
    const std::string name = dir.File("taken");
    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
    WriteFile(name + "/inside", "x");
    EXPECT_EQ(ErrorText<EFCreateError>(
                  [&] { SaveFileAtomically(name, [](TStream* s) { WriteText(*s, "data"); }); }),
              "Cannot create file \"" + name + "\". Is a directory");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken"});

    // The commit cleans up by itself, not only through its caller.
    const std::string temp = CreateTemporaryFileBeside(name);
    EXPECT_THROW(CommitTemporaryFile(temp, name), EFCreateError);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken"});
}

TEST(AtomicSave, TemporaryLivesBesideTheTargetUnderAHiddenName) {
    TempDir dir;
    const std::string temp = CreateTemporaryFileBeside(dir.File("pic.png"));
    EXPECT_EQ(temp.compare(0, dir.Path().size() + 6, dir.Path() + "/.pic."), 0) << temp;
    EXPECT_EQ(temp.size(), dir.File(".pic.png.XXXXXX").size());
    EXPECT_EQ(ReadFile(temp), "");
    const std::string second = CreateTemporaryFileBeside(dir.File("pic.png"));
    EXPECT_NE(second, temp);
    DiscardTemporaryFile(temp);
    DiscardTemporaryFile(second);
    DiscardTemporaryFile(second);  // already gone: still no error
    EXPECT_TRUE(dir.Entries().empty());

    // A long name still yields a valid temporary name.
    const std::string longName = dir.File(std::string(250, 'n'));
    SaveFileAtomically(longName, [](TStream* s) { WriteText(*s, "ok"); });
    EXPECT_EQ(ReadFile(longName), "ok");
}
