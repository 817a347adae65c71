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
#include <fstream>

#include "toolkit/classes.h"

static_assert(sizeof(off_t) == 8, "file offsets must be 64 bits wide");

namespace {

// One read() or write() call moves at most this much (Linux moves at most
// about 2 GiB per call anyway).
constexpr int64_t kMaxTransfer = 1 << 30;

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
        ssize_t got = ::read(Handle_, bytes + done, static_cast<size_t>(std::min(count - done, kMaxTransfer)));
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
        ssize_t put = ::write(Handle_, bytes + done, static_cast<size_t>(std::min(count - done, kMaxTransfer)));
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

struct PathParts {
    std::string Folder;  // with its trailing '/', or empty for the current folder
    std::string Name;
};

PathParts SplitPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The process's umask, read without changing it where the kernel tells it.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

std::string CreateTemporaryFileBeside(const std::string& fileName) {
    PathParts parts = SplitPath(fileName);
    // ".<name>.XXXXXX" must still be a valid name when <name> is near the limit.
    std::string name = parts.Name.substr(0, NAME_MAX - 8);
    std::string tempName = parts.Folder + "." + name + ".XXXXXX";
    int fd = ::mkostemp(&tempName[0], O_CLOEXEC);
    if (fd < 0) RaiseFileError(true, fileName, errno);
    // mkostemp makes the file private (0600); give it the mode a newly
    // created file would have.
    (void)::fchmod(fd, 0666 & ~CurrentUmask());
    ::close(fd);
    return tempName;
}

void CommitTemporaryFile(const std::string& tempName, const std::string& fileName, TSaveSync sync) {
    if (::rename(tempName.c_str(), fileName.c_str()) != 0) {
        int error = errno;
        DiscardTemporaryFile(tempName);
        RaiseFileError(true, fileName, error);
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

void DiscardTemporaryFile(const std::string& tempName) { (void)::unlink(tempName.c_str()); }

std::string NameTargetInMessage(std::string message, const std::string& tempName,
                                const std::string& fileName) {
    for (size_t at = message.find(tempName); at != std::string::npos;
         at = message.find(tempName, at + fileName.size()))
        message.replace(at, tempName.size(), fileName);
    return message;
}
