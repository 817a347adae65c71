// File streams and the atomic save.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "support/error_message.h"
#include "support/files.h"
#include "support/stream_text.h"
#include "support/temp_dir.h"
#include "toolkit/classes.h"

using testsupport::ErrorMessage;
using testsupport::ReadAll;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using testsupport::WriteText;

namespace {

// A save whose writer fails after writing part of the content.
void SaveFailingHalfway(const std::string& name) {
    SaveFileAtomically(name, [](TStream* s) {
        // These four bytes reach the stream before the error does, so a save that wrote straight
        // into the target would leave "half" behind for the tests to find.
        WriteText(*s, "half");
        throw EWriteError("disk full (simulated)");
    });
}

}  // namespace

TEST(FileStream, CreateWriteReadBack) {
    TempDir dir;
    const std::string name = dir.File("a.bin");
    {
        // The inner scope closes the stream, so the file is read back through a new one.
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
    // The empty read at the end did not move the position.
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
    // Writing starts at offset 0 and covers only the first three of the 16 bytes, so the "g" of
    // "long" and all that follows survive.
    EXPECT_EQ(ReadFile(name), "NEWg old content");
    { TFileStream s(name, fmCreate); }
    // Opening with fmCreate is enough to empty the file; nothing was written.
    EXPECT_EQ(ReadFile(name), "");
}

TEST(FileStream, SeekFromEveryOriginAndSetSize) {
    TempDir dir;
    TFileStream s(dir.File("s.bin"), fmCreate);
    WriteText(s, "0123456789");
    // The offsets add up from where the last call ended: 2, then 2 + 3 = 5, then 5 - 1 = 4, and
    // from the end 10 - 3 = 7.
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
    // The length is given because a plain literal would end at its first zero byte.
    EXPECT_EQ(ReadAll(s, 10), std::string("0123\0\0", 6));
}

TEST(FileStream, OffsetsBeyondTwoGigabytes) {
    TempDir dir;
    // That is 3221225477, past the 2147483647 a signed 32-bit offset can hold. The cast comes
    // before the shift, which would overflow a 32-bit int.
    const int64_t far = (int64_t(3) << 30) + 5;  // sparse: takes no disk space
    TFileStream s(dir.File("big.bin"), fmCreate);
    EXPECT_EQ(s.Seek(far, soBeginning), far);
    WriteText(s, "end");
    EXPECT_EQ(s.Size(), far + 3);
    EXPECT_EQ(s.Seek(-3, soEnd), far);
    EXPECT_EQ(ReadAll(s, 3), "end");
    // Starts two bytes before the text, so the read takes two zeros from the hole and then "end".
    s.SetPosition(far - 2);
    EXPECT_EQ(ReadAll(s, 5), std::string("\0\0e", 3) + "nd");
}

TEST(FileStream, OpenFailuresNameTheFileAndTheReason) {
    TempDir dir;
    const std::string missing = dir.File("missing.png");
    EXPECT_EQ(ErrorMessage<EFOpenError>([&] { TFileStream s(missing, fmOpenRead); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    // Linux would open a folder for reading; the stream refuses at once.
    EXPECT_EQ(ErrorMessage<EFOpenError>([&] { TFileStream s(dir.Path(), fmOpenRead | fmShareDenyWrite); }),
              "Cannot open file \"" + dir.Path() + "\". Is a directory");
    EXPECT_EQ(ErrorMessage<EFCreateError>([&] { TFileStream s(dir.Path(), fmCreate); }),
              "Cannot create file \"" + dir.Path() + "\". Is a directory");

    // Failures that happen even for root: a missing folder, a file as folder.
    const std::string underMissing = dir.File("no/such/folder/x.bmp");
    EXPECT_EQ(ErrorMessage<EFCreateError>([&] { TFileStream s(underMissing, fmCreate); }),
              "Cannot create file \"" + underMissing + "\". No such file or directory");
    // A regular file stands where the path needs a folder, which gives a different reason than a
    // missing folder does.
    WriteFile(dir.File("plain"), "x");
    const std::string inFile = dir.File("plain/x.bmp");
    EXPECT_EQ(ErrorMessage<EFCreateError>([&] { TFileStream s(inFile, fmCreate); }),
              "Cannot create file \"" + inFile + "\". Not a directory");
}

TEST(FileStream, FailingSystemCallsRaiseReadAndWriteErrors) {
    TempDir dir;
    const std::string name = dir.File("r.bin");
    WriteFile(name, "abc");
    {
        // Opening succeeds; the mismatch shows only when the system refuses the write on a
        // read-only descriptor.
        TFileStream readOnly(name, fmOpenRead);
        char c = 'x';
        EXPECT_EQ(ErrorMessage<EWriteError>([&] { readOnly.Write(&c, 1); }),
                  "Cannot write file \"" + name + "\". Bad file descriptor");
    }
    {
        TFileStream writeOnly(name, fmOpenWrite);
        char c;
        EXPECT_EQ(ErrorMessage<EReadError>([&] { writeOnly.Read(&c, 1); }),
                  "Cannot read file \"" + name + "\". Bad file descriptor");
    }
    // A full disk says so.
    if (access("/dev/full", W_OK) == 0) {
        TFileStream full("/dev/full", fmOpenWrite);
        EXPECT_EQ(ErrorMessage<EWriteError>([&] { WriteText(full, "data"); }),
                  "Cannot write file \"/dev/full\". No space left on device");
    }
}

TEST(FileStream, ShareDenyWriteTakesASharedLockButDoesNotNeedIt) {
    TempDir dir;
    const std::string name = dir.File("l.bin");
    WriteFile(name, "abc");
    // A separate open matters here: flock locks belong to the open file description, so this
    // descriptor and the stream's can conflict even within one process.
    int other = open(name.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    {
        TFileStream s(name, fmOpenRead | fmShareDenyWrite);
        // LOCK_NB makes a refused lock return at once; without it the test would hang.
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);  // a writer's lock is refused
        EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), 0);  // another reader's is not
        // Gives up the shared lock, so that the exclusive one requested after the block is a new
        // lock and not an upgrade of this one.
        flock(other, LOCK_UN);
    }
    // This lock is kept on purpose: it is the exclusive lock that the stream in the next block
    // runs into.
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
    // The folder's listing shows that the temporary file was renamed or removed, not left beside
    // the target.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});
}

TEST(AtomicSave, AWriterThatFailsLeavesTheEarlierFileAndNoTemporary) {
    TempDir dir;
    const std::string name = dir.File("out.bmp");
    WriteFile(name, "earlier");
    EXPECT_THROW(SaveFailingHalfway(name), EWriteError);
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
    // The writer's error quotes the stream's own file name, which is the temporary's. The message
    // that arrives must carry the name the caller asked for.
    std::string message = ErrorMessage<EWriteError>([&] {
        SaveFileAtomically(name, [](TStream* s) {
            // The cast relies on the writer being handed a TFileStream, as it is when the save
            // goes through a temporary file.
            auto* file = static_cast<TFileStream*>(s);
            throw EWriteError("Cannot write file \"" + file->FileName() + "\". No space left on device");
        });
    });
    EXPECT_EQ(message, "Cannot write file \"" + name + "\". No space left on device");
}

TEST(AtomicSave, NewFileGetsTheUsualModeNotThePrivateOne) {
    TempDir dir;
    const std::string name = dir.File("mode.bin");
    // The usual 0666 less 027 gives 0640; a result of 0600 would mean that a private mode was left
    // in place. The mask belongs to the whole process, so it is put back before any assertion can
    // end the test.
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
    // The step that fails is making a file beside the target, yet the message has to name the
    // target itself.
    EXPECT_EQ(ErrorMessage<EFCreateError>(
                  [&] { SaveFileAtomically(underMissing, [](TStream*) {}); }),
              "Cannot create file \"" + underMissing + "\". No such file or directory");
    WriteFile(dir.File("plain"), "x");
    const std::string inFile = dir.File("plain/out.bmp");
    EXPECT_EQ(ErrorMessage<EFCreateError>([&] { SaveFileAtomically(inFile, [](TStream*) {}); }),
              "Cannot create file \"" + inFile + "\". Not a directory");
}

TEST(AtomicSave, AFailedCommitRaisesAndRemovesTheTemporary) {
    TempDir dir;
    // A non-empty folder of the target's name cannot be replaced by a file.
    const std::string name = dir.File("taken");
    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
    WriteFile(name + "/inside", "x");
    EXPECT_EQ(ErrorMessage<EFCreateError>(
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
    // The 6 is the length of "/.pic.", the part that follows the folder's path.
    EXPECT_EQ(temp.compare(0, dir.Path().size() + 6, dir.Path() + "/.pic."), 0) << temp;
    // The X's only stand for length here: a dot, the full name, another dot and six varying
    // characters.
    EXPECT_EQ(temp.size(), dir.File(".pic.png.XXXXXX").size());
    EXPECT_EQ(ReadFile(temp), "");
    // The first temporary still exists, so a second one for the same target has to get another
    // name.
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

// ---------------------------------------------------------------- what a save keeps
namespace {

// Inode numbers are unique only within one device, so both are needed to tell files apart.
struct FileIdentity {
    dev_t device;
    ino_t inode;
};

FileIdentity IdentityOf(const std::string& name) {
    struct stat info {};
    // A function that returns a value cannot use ASSERT_EQ. If stat fails, the zeroed struct gives
    // a defined result and the test is still marked as failed.
    EXPECT_EQ(stat(name.c_str(), &info), 0) << name;
    return FileIdentity{info.st_dev, info.st_ino};
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) { return a.device == b.device && a.inode == b.inode; }

mode_t ModeOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(stat(name.c_str(), &info), 0) << name;
    // The mask keeps the set-user, set-group and sticky bits along with the permissions.
    return info.st_mode & 07777;
}

void SaveText(const std::string& name, const std::string& text) {
    SaveFileAtomically(name, [&](TStream* s) { WriteText(*s, text); });
}

// An unprivileged user for the tests that need one when they run as root.
constexpr uid_t kNobody = 65534;

// Runs action in a child process as a user who is not root (kNobody when
// the tests run as root) and returns its exit status; 77 when the child
// cannot become that user or cannot reach the folder.
int RunUnprivileged(const std::string& folder, const std::function<int()>& action) {
    const pid_t child = fork();
    if (child == 0) {
        // The order matters: supplementary groups and group id go first, because once the user id
        // is dropped the process may no longer change them. Setting the real, effective and saved
        // ids together leaves no way back to root.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                               setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(77);
        // access judges by the real user id, which setresuid has changed as well.
        if (access(folder.c_str(), X_OK) != 0) _exit(77);
        // _exit skips exit handlers and the flushing of buffers inherited from the parent, which
        // would otherwise run a second time in the child.
        _exit(action());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(SafeSave, ASymbolicLinkIsFollowedAndStaysALink) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("real").c_str(), 0755), 0);
    const std::string real = dir.File("real/mask.bmp");
    WriteFile(real, "old");
    // link -> first -> real/mask.bmp, both relative.
    ASSERT_EQ(symlink("real/mask.bmp", dir.File("first").c_str()), 0);
    ASSERT_EQ(symlink("first", dir.File("link").c_str()), 0);
    // Taken before the save, so that the check below can tell a replaced file from one that was
    // rewritten.
    const FileIdentity before = IdentityOf(real);

    SaveText(dir.File("link"), "new");
    EXPECT_EQ(ReadFile(real), "new");
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it and report the bitmap.
    ASSERT_EQ(lstat(dir.File("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(lstat(dir.File("first").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_FALSE(SameFile(IdentityOf(real), before)) << "replaced through a temporary file";
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"first", "link", "real"}));
    // The temporary belonged in the real file's folder, not the link's, so that folder is checked
    // for leftovers too.
    EXPECT_EQ(testsupport::EntriesOf(dir.File("real")), std::vector<std::string>{"mask.bmp"});

    // A link to a file not there yet: the file is made where it points.
    ASSERT_EQ(symlink((real + ".new").c_str(), dir.File("dangling").c_str()), 0);
    SaveText(dir.File("dangling"), "made");
    EXPECT_EQ(ReadFile(real + ".new"), "made");

    // Links in a loop: refused, nothing made.
    ASSERT_EQ(symlink("loop-b", dir.File("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", dir.File("loop-b").c_str()), 0);
    EXPECT_EQ(ErrorMessage<EFCreateError>([&] { SaveText(dir.File("loop-a"), "x"); }),
              "Cannot create file \"" + dir.File("loop-a") + "\". Too many levels of symbolic links");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"dangling", "first", "link", "loop-a", "loop-b", "real"}));
}

// Forty links in a row are followed; one more is a loop as far as the
// save can tell.
TEST(SafeSave, FortyLinksInARowAreFollowed) {
    for (int links : {40, 41}) {
        SCOPED_TRACE(links);
        TempDir dir;
        WriteFile(dir.File("target"), "old");
        std::string next = "target";
        // Each link points to the one before it: link1 to target, link2 to link1, and so on.
        // Saving to the last name therefore has to pass through exactly as many links as the loop
        // made.
        for (int i = 1; i <= links; ++i) {
            const std::string name = "link" + std::to_string(i);
            ASSERT_EQ(symlink(next.c_str(), dir.File(name).c_str()), 0);
            next = name;
        }
        if (links == 40) {
            SaveText(dir.File(next), "new");
            EXPECT_EQ(ReadFile(dir.File("target")), "new");
        } else {
            EXPECT_EQ(ErrorMessage<EFCreateError>([&] { SaveText(dir.File(next), "new"); }),
                      "Cannot create file \"" + dir.File(next) + "\". Too many levels of symbolic links");
            // The refusal comes before anything is written.
            EXPECT_EQ(ReadFile(dir.File("target")), "old");
        }
    }
}

TEST(SafeSave, TheNewFileKeepsTheEarlierModeAndOwner) {
    TempDir dir;
    const std::string name = dir.File("secret.bmp");
    // This mask would turn 0660 into 0640, so that case passes only if the save sets the mode
    // explicitly.
    const mode_t savedMask = umask(022);
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0444), mode_t(0660)}) {
        SCOPED_TRACE(mode);
        WriteFile(name, "earlier");
        ASSERT_EQ(chmod(name.c_str(), mode), 0);
        SaveFileAtomically(name, [&](TStream* s) {
            // The temporary file is never readable by more users than the earlier file.
            const std::string temp = static_cast<TFileStream*>(s)->FileName();
            EXPECT_NE(temp, name);
            // Picks out group and other permissions that the temporary has and the earlier file
            // lacks. For 0640 the bits tested are 037, so group read is allowed and anything more
            // fails. Owner bits are left out, as the save itself has to write the file.
            EXPECT_EQ(ModeOf(temp) & ~mode & 0077, 0u);
            WriteText(*s, "later");
        });
        EXPECT_EQ(ReadFile(name), "later");
        EXPECT_EQ(ModeOf(name), mode);
    }
    // Restored before the skip below, which leaves the test.
    umask(savedMask);

    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_EQ(chown(name.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(name.c_str(), 0600), 0);
    SaveText(name, "owned");
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, gid_t(kNobody));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(SafeSave, AFileWithSeveralHardLinksIsWrittenInPlace) {
    TempDir dir;
    const std::string name = dir.File("mask.bmp"), other = dir.File("other-name.bmp");
    // The old text is longer so that a write in place that forgot to cut the file would leave a
    // visible tail.
    WriteFile(name, "earlier content, longer than the later one");
    // Both names now share one inode. Renaming a temporary over one of them would leave the other
    // with the old content, which is why this file is rewritten in place.
    ASSERT_EQ(link(name.c_str(), other.c_str()), 0);
    const FileIdentity before = IdentityOf(name);

    SaveText(name, "later");
    EXPECT_EQ(ReadFile(name), "later");
    EXPECT_EQ(ReadFile(other), "later");
    EXPECT_TRUE(SameFile(IdentityOf(name), before));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"mask.bmp", "other-name.bmp"}));

    // A writer that fails leaves the file as it was: the content is made in
    // memory before anything is written.
    EXPECT_THROW(SaveFailingHalfway(name), EWriteError);
    EXPECT_EQ(ReadFile(other), "later");
}

// Root may create files in any folder, so the folder that takes no new file
// is made for a user who is not root: the tests drop to that user in a
// child process when they run as root.
TEST(SafeSave, AFolderThatTakesNoNewFileIsWrittenInPlace) {
    TempDir dir;
    const std::string name = dir.File("mask.bmp");
    WriteFile(name, "earlier content");
    // Any user may write the file, but the folder lets nobody except root create an entry, so only
    // a write in place can succeed.
    ASSERT_EQ(chmod(name.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    const FileIdentity before = IdentityOf(name);

    const int status = RunUnprivileged(dir.Path(), [&] {
        try {
            SaveText(name, "later");
        } catch (const Exception&) {
            return 1;
        }
        return 0;
    });
    // Write permission comes back before the skip or any check, so the folder's entries can be
    // deleted again.
    chmod(dir.Path().c_str(), 0755);
    if (status == 77) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(name), "later");
    // The same inode as before shows that the content was written into the existing file.
    EXPECT_TRUE(SameFile(IdentityOf(name), before));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"mask.bmp"});
}

TEST(SafeSave, InPlaceOnlyForAnExistingFileWithLinksOrAFolderThatRefusesTheTemporary) {
    // Several links force a write in place even without an error. With one link, only EACCES and
    // EPERM do. On a read-only or full disk, writing in place could fail as well and put the
    // earlier content at risk, and a file that does not exist offers nothing to write into.
    const struct {
        bool existing;
        uint64_t links;
        int temporaryError;
        bool inPlace;
    } cases[] = {
        {true, 1, 0, false},     {true, 2, 0, true},       {true, 1, EACCES, true}, {true, 1, EPERM, true},
        {true, 1, EROFS, false}, {true, 1, ENOSPC, false}, {false, 0, EACCES, false},
        {false, 0, 0, false},    {true, 1, ENOENT, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MustSaveInPlace(c.existing, c.links, c.temporaryError), c.inPlace)
            << c.existing << " " << c.links << " " << c.temporaryError;
}
