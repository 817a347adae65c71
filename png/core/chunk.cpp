// The chunk base class: payload, framing, copying; class references.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "png/core/bytes.h"
#include "png/core/chunk_frame.h"
#include "png/pngimage.h"

namespace {
// Payloads grow in steps while their data arrives, so that a length field
// alone never makes the reader allocate more than the stream delivers.
constexpr uint32_t FirstReadStep = 64 * 1024;

uint8_t* ReallocBlock(uint8_t* block, size_t size) {
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(block, size));
    if (!grown) throw EOutOfMemory(SOutOfMemory);
    return grown;
}

}  // namespace

// ---------------------------------------------------------------- class references
std::string TChunkClassInfo::TypeName() const { return TypeCode(); }

const char* TChunkClassInfo::TypeCode() const {
    for (int i = 0; i < 6; ++i)
        if (Name[i] == '\0') return "";
    return Name + 6;
}

bool TChunkClassInfo::InheritsFrom(const TChunkClassInfo* other) const {
    for (const TChunkClassInfo* c = this; c; c = c->Parent)
        if (c == other) return true;
    return false;
}

const TChunkClassInfo TChunk::ClassInfo = {
    "TChunk", nullptr, [](TPNGObject* owner) -> TChunk* { return new TChunk(owner); }};

bool ChunkTypeIs(const uint8_t type[4], const char* name) {
    size_t i = 0;
    for (; i < 4 && type[i] != 0; ++i)
        if (name[i] != char(type[i])) return false;
    return name[i] == '\0';
}

// ---------------------------------------------------------------- TChunk
TChunk::TChunk(TPNGObject* owner)
    : Payload(ReallocBlock(nullptr, 1)), PayloadSize(0), OwnerImage(owner), ChunkType{0, 0, 0, 0} {}

void TChunk::InitChunkType(TChunkClass chunkClass) {
    const char* type = chunkClass->TypeCode();
    if (std::strlen(type) == 4) std::memcpy(ChunkType, type, 4);
}

TChunk::~TChunk() { std::free(Payload); }

void TChunk::ResizePayload(uint32_t size) {
    // The block grows as needed and shrinks only to less than half, so that
    // reading a chunk costs one reallocation, not three.
    const size_t needed = size_t(size) + 1;
    if (needed > PayloadCapacity_ || needed * 2 < PayloadCapacity_) {
        Payload = ReallocBlock(Payload, needed);
        PayloadCapacity_ = needed;
    }
    PayloadSize = size;
}

void TChunk::CopyFrom(TChunk* source) {
    std::memcpy(ChunkType, source->ChunkType, 4);
    ResizePayload(source->PayloadSize);
    if (PayloadSize > 0) std::memcpy(Payload, source->Payload, PayloadSize);
}

bool TChunk::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    // Read the data in growing steps: a chunk cut short by the end of the
    // stream keeps what arrived and then fails the CRC test.
    uint32_t wanted = length > 0 ? uint32_t(length) : 0;
    uint32_t received = 0;
    ResizePayload(0);
    while (received < wanted) {
        uint32_t step = std::min(wanted - received, std::max(FirstReadStep, received));
        ResizePayload(received + step);
        int64_t got = ReadFully(stream, Payload + received, step);
        received += uint32_t(got);
        if (uint32_t(got) < step) {
            ResizePayload(received);
            break;
        }
    }

    uint8_t stored[4] = {0, 0, 0, 0};
    int64_t crcBytes = ReadFully(stream, stored, 4);
    uint32_t crc = UpdateCrc(0xFFFFFFFFu, type, 4);
    crc = UpdateCrc(crc, Payload, int32_t(PayloadSize)) ^ 0xFFFFFFFFu;
    if (received < wanted || crcBytes < 4 || ReadBe32(stored) != crc)
        OwnerImage->Fail<EPngInvalidCRC>(EPngCrcErrorText);
    return true;
}

bool TChunk::WriteBody(TStream* stream) { return WriteFramed(stream); }

bool TChunk::WriteFramed(TStream* stream) {
    WriteChunkFrame(stream, ChunkType, Payload, PayloadSize);
    return true;
}

TChunkIHDR* TChunk::OwnerHeader() const {
    TChunk* first = OwnerImage ? OwnerImage->ChunkList->ItemAt(0) : nullptr;
    if (!first || !first->ClassType()->InheritsFrom(&TChunkIHDR::ClassInfo))
        throw EInvalidCast(SInvalidCast);
    return static_cast<TChunkIHDR*>(first);
}
