// The stream base and the streams over memory.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/classes.h"

namespace {

constexpr int64_t CopyBufferSize = 64 * 1024;

// The position that a seek asks for, before it is checked.
int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position : size;
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        throw EStreamError("Invalid stream position");
    return target;
}

}  // namespace

// ---------------------------------------------------------------- TStream
int64_t TStream::Size() {
    int64_t position = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(SWriteError);
}

int64_t TStream::CopyFrom(TStream* source, int64_t count) {
    if (count < 0) return 0;
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    int64_t total = count;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, CopyBufferSize)));
    while (count > 0) {
        int64_t piece = std::min(count, CopyBufferSize);
        source->ReadBuffer(buffer.data(), piece);
        WriteBuffer(buffer.data(), piece);
        count -= piece;
    }
    return total;
}

// ---------------------------------------------------------------- TCustomMemoryStream
// A new view starts at its beginning.
void TCustomMemoryStream::SetPointer(const void* data, int64_t size) {
    Memory_ = static_cast<const uint8_t*>(data);
    Size_ = size;
    Position_ = 0;
}

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || Position_ >= Size_) return 0;
    int64_t delivered = std::min(count, Size_ - Position_);
    std::memcpy(buffer, Memory_ + Position_, static_cast<size_t>(delivered));
    Position_ += delivered;
    return delivered;
}

int64_t TCustomMemoryStream::Write(const void*, int64_t) { return 0; }

// A position beyond the end is allowed (reads there deliver nothing); one
// before the start is an error.
int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    Position_ = SeekTarget(offset, origin, Position_, Size_);
    return Position_;
}

// ---------------------------------------------------------------- TMemoryStream
TMemoryStream::~TMemoryStream() { std::free(Data_); }

namespace {

// Capacity grows by half again, in 8 KiB steps, so that a run of small
// writes costs few reallocations.
int64_t GrownCapacity(int64_t current, int64_t needed) {
    int64_t grown = current + current / 2;
    int64_t capacity = std::max(needed, grown);
    return (capacity + 0x1FFF) & ~int64_t(0x1FFF);
}

}  // namespace

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    int64_t end;
    if (__builtin_add_overflow(Position_, count, &end)) throw EOutOfMemory(SOutOfMemory);
    if (end > Capacity_) {
        int64_t capacity = GrownCapacity(Capacity_, end);
        auto* data = static_cast<uint8_t*>(std::realloc(Data_, static_cast<size_t>(capacity)));
        if (data == nullptr) throw EOutOfMemory(SOutOfMemory);
        Data_ = data;
        Capacity_ = capacity;
        Memory_ = Data_;
    }
    if (Position_ > Size_)  // a write beyond the end: the gap reads as zeros
        std::memset(Data_ + Size_, 0, static_cast<size_t>(Position_ - Size_));
    std::memcpy(Data_ + Position_, buffer, static_cast<size_t>(count));
    Position_ = end;
    Size_ = std::max(Size_, end);
    return count;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) throw EStreamError("Invalid stream size");
    if (size == 0) {
        Clear();
        return;
    }
    if (size != Capacity_) {
        auto* data = static_cast<uint8_t*>(std::realloc(Data_, static_cast<size_t>(size)));
        if (data == nullptr) throw EOutOfMemory(SOutOfMemory);
        Data_ = data;
        Capacity_ = size;
        Memory_ = Data_;
    }
    if (size > Size_) std::memset(Data_ + Size_, 0, static_cast<size_t>(size - Size_));
    Size_ = size;
    Position_ = std::min(Position_, Size_);
}

void TMemoryStream::Clear() {
    std::free(Data_);
    Data_ = nullptr;
    Memory_ = nullptr;
    Capacity_ = Size_ = Position_ = 0;
}

// Replaces the content by the whole of the other stream; position 0.
void TMemoryStream::LoadFromStream(TStream* stream) {
    stream->SetPosition(0);
    int64_t size = stream->Size();
    SetSize(size);
    stream->ReadBuffer(Data_, size);
    Position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

// Writes the whole content, whatever the position.
void TMemoryStream::SaveToStream(TStream* stream) { stream->WriteBuffer(Data_, Size_); }

void TMemoryStream::SaveToFile(const std::string& fileName) {
    SaveFileAtomically(fileName, [this](TStream* stream) { SaveToStream(stream); });
}
