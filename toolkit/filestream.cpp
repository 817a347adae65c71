// File streams over POSIX descriptors, and the pieces of the atomic save.
#define _FILE_OFFSET_BITS 64  // 64-bit offsets also where off_t defaults to 32 bits

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "toolkit/classes.h"

static_assert(sizeof(off_t) == 8, "file offsets must be 64 bits wide");

namespace {

// One read() or write() call moves at most this much (Linux moves at most
// about 2 GiB per call anyway).
constexpr int64_t MaxTransfer = 1 << 30;

int OpenRetrying(const char* name, int flags, mode_t mode) {
    int fd;
    do fd = ::open(name, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

[[noreturn]] void RaiseFileError(bool create, const std::string& fileName, int error) {
    std::string message = Format(create ? SFCreateErrorEx : SFOpenErrorEx, fileName.c_str(),
                                 SysErrorMessage(error).c_str());
    if (create) throw EFCreateError(message);
    throw EFOpenError(message);
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : FileName_(fileName) {
    const bool create = (mode & fmCreate) == fmCreate;
    int flags = O_CLOEXEC;
    if (create) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        switch (mode & 3) {
            case fmOpenWrite: flags |= O_WRONLY; break;
            case fmOpenReadWrite: flags |= O_RDWR; break;
            default: flags |= O_RDONLY; break;
        }
    }
    Handle_ = OpenRetrying(fileName.c_str(), flags, 0666);
    if (Handle_ < 0) RaiseFileError(create, fileName, errno);

    // Linux opens a directory for reading without complaint; refuse it here
    // rather than at the first read.
    struct stat info;
    if (::fstat(Handle_, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(Handle_);
        Handle_ = -1;
        RaiseFileError(create, fileName, EISDIR);
    }
    // Sharing modes are advisory on Linux: take the lock where we can, and
    // open the file anyway where we cannot.
    if (!create && (mode & fmShareDenyWrite)) (void)::flock(Handle_, LOCK_SH | LOCK_NB);
}

TFileStream::~TFileStream() {
    if (Handle_ >= 0) ::close(Handle_);  // retrying close after EINTR is wrong on Linux
}

// Delivers fewer bytes than asked only at the end of the file.
int64_t TFileStream::Read(void* buffer, int64_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t got = ::read(Handle_, bytes + done, static_cast<size_t>(std::min(count - done, MaxTransfer)));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EReadError(Format(SFReadErrorEx, FileName_.c_str(), SysErrorMessage(errno).c_str()));
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t put = ::write(Handle_, bytes + done, static_cast<size_t>(std::min(count - done, MaxTransfer)));
        if (put < 0) {
            if (errno == EINTR) continue;
            throw EWriteError(Format(SFWriteErrorEx, FileName_.c_str(), SysErrorMessage(errno).c_str()));
        }
        if (put == 0) break;
        done += put;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t position = ::lseek(Handle_, static_cast<off_t>(offset), whence);
    if (position < 0)
        throw EStreamError(Format("Cannot seek file \"%s\". %s", FileName_.c_str(),
                                  SysErrorMessage(errno).c_str()));
    return position;
}

// A position beyond the new end moves to the end, as in memory streams.
void TFileStream::SetSize(int64_t size) {
    int64_t position = Position();
    int result;
    do result = ::ftruncate(Handle_, static_cast<off_t>(size));
    while (result < 0 && errno == EINTR);
    if (result < 0)
        throw EWriteError(Format(SFWriteErrorEx, FileName_.c_str(), SysErrorMessage(errno).c_str()));
    if (position > size) SetPosition(size);
}

void TFileStream::Flush() {
    int result;
    do result = ::fsync(Handle_);
    while (result < 0 && errno == EINTR);
    // Pipes and character devices cannot be synchronised: nothing to do there.
    if (result < 0 && errno != EINVAL)
        throw EWriteError(Format(SFWriteErrorEx, FileName_.c_str(), SysErrorMessage(errno).c_str()));
}

// ---------------------------------------------------------------- atomic save
namespace {

// Links followed in a row before the name counts as a loop (Linux's own
// limit).
constexpr int MaxLinksFollowed = 40;
// Names tried for a temporary file before giving up.
constexpr int TemporaryNameAttempts = 100;

struct PathParts {
    std::string Folder;  // with its trailing '/', or empty for the current folder
    std::string Name;
};

PathParts SplitPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Follows links; returns 0 or the error that stops it (ELOOP, ENAMETOOLONG).
int FollowLinksInto(const std::string& fileName, std::string& target) {
    target = fileName;
    for (int followed = 0;; ++followed) {
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
        if (length < 0) return 0;  // no link (or nothing there): the name is the file's
        if (size_t(length) == sizeof link) return ENAMETOOLONG;
        if (followed == MaxLinksFollowed) return ELOOP;
        const std::string next(link, size_t(length));
        target = next[0] == '/' ? next : SplitPath(target).Folder + next;
    }
}

// Creates a new file of a random name ".<name>.XXXXXX" beside fileName;
// returns 0 or the error. Unlike mkstemp's, the file gets the mode asked
// for, less the process's umask, as any new file.
int TryCreateTemporary(const std::string& fileName, mode_t mode, std::string& tempName) {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    PathParts parts = SplitPath(fileName);
    // ".<name>.XXXXXX" must still be a valid name when <name> is near the limit.
    const std::string stem = parts.Folder + "." + parts.Name.substr(0, NAME_MAX - 8) + ".";
    // One generator per thread, seeded once from the system's entropy:
    // a name needs no more than that, and seeding costs far more than a save.
    thread_local std::mt19937_64 generator(std::random_device{}());
    int error = EEXIST;
    for (int attempt = 0; attempt < TemporaryNameAttempts && error == EEXIST; ++attempt) {
        tempName = stem;
        for (int i = 0; i < 6; ++i) tempName += Letters[generator() % (sizeof Letters - 1)];
        const int fd = OpenRetrying(tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::close(fd);
            return 0;
        }
        error = errno;
    }
    return error;
}

bool StatRegularFile(const std::string& fileName, struct stat& info) {
    return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The earlier file's owner (where the system lets us: root may give the
// file to anyone, others only to a group of theirs) and then its mode,
// since a change of owner may clear the set-user-ID and set-group-ID bits.
void TakeOwnerAndMode(const std::string& tempName, const struct stat& earlier) {
    const int fd = OpenRetrying(tempName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return;
    struct stat now;
    if (::fstat(fd, &now) == 0 && (now.st_uid != earlier.st_uid || now.st_gid != earlier.st_gid) &&
        ::fchown(fd, earlier.st_uid, earlier.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), earlier.st_gid);
    (void)::fchmod(fd, earlier.st_mode & 07777);
    ::close(fd);
}

// Writes the content over the file from its start and cuts it to the
// content's size. The space is reserved first, so that a full disk stops
// the save before anything of the earlier file is overwritten.
void WriteInPlace(const std::string& target, TMemoryStream& content, const std::string& fileName) {
    const int fd = OpenRetrying(target.c_str(), O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0) RaiseFileError(true, fileName, errno);
    const int64_t size = content.Size();
    int reserved = 0;
    if (size > 0) {
        do reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size));
        while (reserved < 0 && errno == EINTR);
    }
    const int error = reserved < 0 ? errno : 0;
    ::close(fd);
    // File systems without fallocate write without the reservation.
    if (error != 0 && error != EOPNOTSUPP && error != ENOSYS)
        throw EWriteError(Format(SFWriteErrorEx, fileName.c_str(), SysErrorMessage(error).c_str()));
    try {
        TFileStream stream(target, fmOpenWrite);
        stream.WriteBuffer(content.Memory(), size);
        stream.SetSize(size);
        stream.Flush();
    } catch (const EWriteError& e) {
        throw EWriteError(NameTargetInMessage(e.message(), target, fileName));
    }
}

// CommitTemporaryFile; errors name shownName.
void CommitTemporaryFileAs(const std::string& tempName, const std::string& fileName, const std::string& shownName,
                           TSaveSync sync) {
    struct stat earlier;
    if (StatRegularFile(fileName, earlier)) TakeOwnerAndMode(tempName, earlier);
    if (::rename(tempName.c_str(), fileName.c_str()) != 0) {
        int error = errno;
        DiscardTemporaryFile(tempName);
        RaiseFileError(true, shownName, error);
    }
    if (sync != ssDurable) return;
    // Make the rename itself durable; a failure here loses nothing written.
    PathParts parts = SplitPath(fileName);
    int folder = OpenRetrying(parts.Folder.empty() ? "." : parts.Folder.c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
}

}  // namespace

std::string FollowLinks(const std::string& fileName) {
    std::string target;
    const int error = FollowLinksInto(fileName, target);
    if (error != 0) RaiseFileError(true, fileName, error);
    return target;
}

bool MustSaveInPlace(bool existingRegularFile, uint64_t hardLinks, int temporaryError) {
    return existingRegularFile && (hardLinks > 1 || temporaryError == EACCES || temporaryError == EPERM);
}

void SaveFileAtomically(const std::string& fileName, const std::function<void(TStream*)>& write, TSaveSync sync) {
    const std::string target = FollowLinks(fileName);
    struct stat earlier;
    const bool existing = StatRegularFile(target, earlier);
    const uint64_t links = existing ? uint64_t(earlier.st_nlink) : 0;
    std::string tempName;
    bool inPlace = MustSaveInPlace(existing, links, 0);
    if (!inPlace) {
        // Readable by its owner only until it takes the earlier file's mode.
        const int error = TryCreateTemporary(target, existing ? 0600 : 0666, tempName);
        inPlace = MustSaveInPlace(existing, links, error);
        if (error != 0 && !inPlace) RaiseFileError(true, fileName, error);
    }
    if (inPlace) {
        TMemoryStream content;
        write(&content);
        WriteInPlace(target, content, fileName);
        return;
    }
    try {
        {
            TFileStream stream(tempName, fmOpenWrite);
            write(&stream);
            if (sync == ssDurable) stream.Flush();
        }
        CommitTemporaryFileAs(tempName, target, fileName, sync);
    } catch (const EWriteError& e) {
        DiscardTemporaryFile(tempName);
        throw EWriteError(NameTargetInMessage(e.message(), tempName, fileName));
    } catch (...) {
        DiscardTemporaryFile(tempName);
        throw;
    }
}

std::string CreateTemporaryFileBeside(const std::string& fileName) {
    std::string tempName;
    const int error = TryCreateTemporary(fileName, 0666, tempName);
    if (error != 0) RaiseFileError(true, fileName, error);
    return tempName;
}

void CommitTemporaryFile(const std::string& tempName, const std::string& fileName, TSaveSync sync) {
    CommitTemporaryFileAs(tempName, fileName, fileName, sync);
}

void DiscardTemporaryFile(const std::string& tempName) { (void)::unlink(tempName.c_str()); }

std::string NameTargetInMessage(std::string message, const std::string& tempName,
                                const std::string& fileName) {
    for (size_t at = message.find(tempName); at != std::string::npos;
         at = message.find(tempName, at + fileName.size()))
        message.replace(at, tempName.size(), fileName);
    return message;
}
