// libFuzzer harness: arbitrary bytes read as a PNG twice, ISA-L inflating
// (where built in) both times: once with the IDAT chunks after the one being
// inflated read ahead, once chunk by chunk. Reading ahead must not show: the
// same error (kind and text), the same source position, the same chunks and
// the same image storage, or it is a finding (reported as a crash).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "png/decode/raw_inflater.h"
#include "png/pngimage.h"
#include "png/pngzlib.h"
#include "support/storage_view.h"

namespace {

struct Outcome {
    std::string Error;
    int64_t Position = 0;
    uint32_t Chunks = 0;
    testsupport::Bytes Storage;
};

Outcome Read(const uint8_t* data, size_t size, bool readAhead) {
    ReadAheadAlways = readAhead;
    ReadAheadMinimumBytes = readAhead ? 0 : INT64_MAX;
    TCustomMemoryStream stream(data, int64_t(size));
    TPNGObject png;
    Outcome outcome;
    try {
        png.ReadFromStream(&stream);
    } catch (const Exception& error) {
        outcome.Error = std::string(typeid(error).name()) + ": " + error.message();
    }
    outcome.Position = stream.Position();
    outcome.Chunks = png.ChunkList->ItemCount();
    try {
        outcome.Storage = testsupport::StorageBytes(png.HeaderChunk());
    } catch (const Exception&) {  // no header
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IsalMinimumBytes = 0;
    const Outcome ahead = Read(data, size, true), byChunk = Read(data, size, false);
    if (ahead.Error != byChunk.Error || ahead.Position != byChunk.Position || ahead.Chunks != byChunk.Chunks ||
        ahead.Storage != byChunk.Storage) {
        std::fprintf(stderr, "read ahead: \"%s\" at %lld, %u chunks; chunk by chunk: \"%s\" at %lld, %u chunks%s\n",
                     ahead.Error.c_str(), (long long)ahead.Position, ahead.Chunks, byChunk.Error.c_str(),
                     (long long)byChunk.Position, byChunk.Chunks,
                     ahead.Storage != byChunk.Storage ? "; storage differs" : "");
        std::abort();
    }
    return 0;
}
