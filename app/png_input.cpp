// Reading a PNG file with its own samples: the gAMA values found before the
// image data are read as 0.
#include "app/png_input.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "app/stop_request.h"

namespace {

constexpr int64_t InputBufferBytes = 64 * 1024;
constexpr int64_t SignatureBytes = 8;
// Chunks looked at before giving up the search for gAMA chunks.
constexpr int MaxChunksSearched = 4096;

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void PutBigEndian32(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

// The PNG standard's CRC of a chunk's type and data.
uint32_t ChunkCrc(const uint8_t type[4], const uint8_t* data, uint32_t length) {
    uLong crc = crc32(0, type, 4);
    return uint32_t(crc32(crc, data, uInt(length)));
}

}  // namespace

TPngSampleFile::TPngSampleFile(const std::string& fileName)
    : File_(fileName, fmOpenRead | fmShareDenyWrite), Buffer_(size_t(InputBufferBytes)) {
    FindGammaChunks();
    File_.SetPosition(0);
}

// Walks the chunk headers from the signature up to the first IDAT chunk.
// A gAMA chunk whose CRC is wrong is left alone: the component reports it.
void TPngSampleFile::FindGammaChunks() {
    int64_t at = SignatureBytes;
    for (int n = 0; n < MaxChunksSearched; ++n) {
        uint8_t head[8];
        File_.SetPosition(at);
        if (File_.Read(head, 8) != 8) return;
        const uint32_t length = BigEndian32(head);
        const uint8_t* type = head + 4;
        if (length > MaxChunkLength || std::memcmp(type, "IDAT", 4) == 0) return;
        if (std::memcmp(type, "gAMA", 4) == 0 && length == 4) {
            Patch patch;
            patch.Offset = at + 8;
            if (File_.Read(patch.Bytes, 8) != 8) return;
            if (ChunkCrc(type, patch.Bytes, 4) == BigEndian32(patch.Bytes + 4)) {
                if (GammaValue_ == 0) GammaValue_ = BigEndian32(patch.Bytes);
                const uint8_t zero[4] = {0, 0, 0, 0};
                std::memcpy(patch.Bytes, zero, 4);
                PutBigEndian32(patch.Bytes + 4, ChunkCrc(type, zero, 4));
                Patches_.push_back(patch);
            }
        }
        at += 12 + int64_t(length);
    }
}

// Buffers the file bytes from Position_ on, with the patches laid over them.
void TPngSampleFile::Fill() {
    CheckStop();
    File_.SetPosition(Position_);
    BufferStart_ = Position_;
    BufferEnd_ = Position_ + File_.Read(Buffer_.data(), InputBufferBytes);
    for (const Patch& patch : Patches_) {
        const int64_t from = std::max(patch.Offset, BufferStart_);
        const int64_t to = std::min(patch.Offset + 8, BufferEnd_);
        for (int64_t at = from; at < to; ++at) Buffer_[size_t(at - BufferStart_)] = patch.Bytes[at - patch.Offset];
    }
}

int64_t TPngSampleFile::Read(void* buffer, int64_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (Position_ < BufferStart_ || Position_ >= BufferEnd_) {
            Fill();
            if (BufferEnd_ == BufferStart_) break;  // the end of the file
        }
        const int64_t part = std::min(count - done, BufferEnd_ - Position_);
        std::memcpy(out + done, Buffer_.data() + (Position_ - BufferStart_), size_t(part));
        done += part;
        Position_ += part;
    }
    return done;
}

int64_t TPngSampleFile::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t target = origin == soBeginning ? offset : origin == soCurrent ? Position_ + offset : Size() + offset;
    if (target < 0) throw EStreamError("Cannot seek before the start of the file");
    Position_ = target;
    return Position_;
}

uint32_t LoadPngSamples(TPNGObject& image, const std::string& fileName) {
    TPngSampleFile file(fileName);
    image.ReadFromStream(&file);
    return file.GammaValue();
}
