// Root object, persistent objects with their copy protocol, geometry and
// byte streams.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/sysutils.h"

// Every toolkit object knows its class name; the copy protocol's error
// message names the classes involved.
class TObject {
public:
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }
};

#define TOOLKIT_CLASS_NAME(Name) \
    const char* ClassName() const override { return #Name; }

// The copy protocol: Assign(source) offers the copy to source->AssignTo(this);
// an object that cannot take it raises EConvertError
// "Cannot assign a <source class> to a <destination class>".
class TPersistent : public TObject {
public:
    TOOLKIT_CLASS_NAME(TPersistent)
    virtual void Assign(TPersistent* source);
    virtual void AssignTo(TPersistent* dest);

protected:
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

struct TPoint {
    int X = 0;
    int Y = 0;
};

// Rectangle arithmetic never overflows: sums and differences of
// coordinates are taken in 64 bits and clamped to the range of int.
inline int ClampToInt(int64_t value) {
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : int(value);
}

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return ClampToInt(int64_t(Right) - Left); }
    int Height() const { return ClampToInt(int64_t(Bottom) - Top); }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool operator==(const TRect& o) const {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, ClampToInt(int64_t(left) + width), ClampToInt(int64_t(top) + height)};
}

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A byte stream. Read and Write return the number of bytes moved; a short
// count is not an error for them. ReadBuffer and WriteBuffer raise
// EReadError and EWriteError when the whole count cannot be moved.
// Seek returns the new position; a position beyond the end is allowed (reads
// there deliver nothing), one before the start raises EStreamError. SetSize
// moves a position beyond the new end back to the end.
class TStream : public TObject {
public:
    TOOLKIT_CLASS_NAME(TStream)
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t size);

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source (the whole source from its start when
    // count is 0); returns the count copied.
    int64_t CopyFrom(TStream* source, int64_t count);
};

// A stream over memory that it does not own and never writes: a view of
// bytes held elsewhere. SetPointer starts a new view at position 0.
class TCustomMemoryStream : public TStream {
public:
    TOOLKIT_CLASS_NAME(TCustomMemoryStream)
    TCustomMemoryStream() = default;
    TCustomMemoryStream(const void* data, int64_t size) { SetPointer(data, size); }
    void SetPointer(const void* data, int64_t size);
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;  // writes nothing, returns 0
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return Size_; }
    const uint8_t* Memory() const { return Memory_; }

protected:
    const uint8_t* Memory_ = nullptr;
    int64_t Size_ = 0;
    int64_t Position_ = 0;
};

// A growable stream in memory.
class TMemoryStream : public TCustomMemoryStream {
public:
    TOOLKIT_CLASS_NAME(TMemoryStream)
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t size) override;
    void Clear();
    uint8_t* Memory() { return Data_; }
    // Replace the content by the whole source, read from its start; position 0.
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);
    // Write the whole content, whatever the position; the file is written
    // through SaveFileAtomically.
    void SaveToStream(TStream* stream);
    void SaveToFile(const std::string& fileName);

private:
    uint8_t* Data_ = nullptr;
    int64_t Capacity_ = 0;
};

// File open modes, combined with |.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmCreate = 0xFF00;  // create, or truncate an existing file

// A stream over a file. A file that cannot be opened raises EFOpenError
// (EFCreateError for fmCreate) naming the file and the system's reason;
// a failing read or write raises EReadError or EWriteError likewise.
class TFileStream : public TStream {
public:
    TOOLKIT_CLASS_NAME(TFileStream)
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    // Forces written data to the disk; raises EWriteError on failure.
    void Flush();
    const std::string& FileName() const { return FileName_; }

private:
    std::string FileName_;
    int Handle_ = -1;
};

// Whether a save waits until the file and its name are on the disk
// (ssDurable), or leaves that to the system (ssAtomicOnly: the replacement
// is still all or nothing for every program, but a power cut may lose it).
enum TSaveSync { ssDurable, ssAtomicOnly };

// Writes a file so that a failed write never destroys an earlier file of
// that name; write(stream) fills it.
//
// The content goes to a temporary file in the same folder that replaces the
// file by a rename once it is complete; it takes the earlier file's mode and,
// where the system allows, its owner. A symbolic link is followed (up to 40
// links in a row) and the file it points to is replaced; the link stays.
// Where a rename would change the file's identity (it has more than one hard
// link) or cannot be done (the folder takes no new file), the whole content
// is made in memory first, the disk space for it reserved, and then it is
// written over the file in place.
void SaveFileAtomically(const std::string& fileName, const std::function<void(TStream*)>& write,
                        TSaveSync sync = ssDurable);

// Implementation details of SaveFileAtomically.
// The file a name leads to after following symbolic links: the name itself
// when it is no link, the last link's target when that does not exist.
std::string FollowLinks(const std::string& fileName);  // EFCreateError for a loop
// True when the content must be written over the existing file in place:
// the target is an existing regular file that has more than one hard link,
// or creating a temporary file beside it failed with the error given
// (EACCES or EPERM: the folder takes no new file). temporaryError is 0 when
// no temporary file was tried or it was created.
bool MustSaveInPlace(bool existingRegularFile, uint64_t hardLinks, int temporaryError);
// A new empty temporary file beside fileName, with the mode of any new
// file; returns its name.
std::string CreateTemporaryFileBeside(const std::string& fileName);
// Gives the temporary file the mode and owner of the file it replaces (if
// that exists) and renames it to fileName.
void CommitTemporaryFile(const std::string& tempName, const std::string& fileName, TSaveSync sync = ssDurable);
void DiscardTemporaryFile(const std::string& tempName);
// The message with the temporary file's name replaced by the target's, so
// that a user reads about the file they chose.
std::string NameTargetInMessage(std::string message, const std::string& tempName,
                                const std::string& fileName);
