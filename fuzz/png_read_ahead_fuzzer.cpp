// libFuzzer harness: arbitrary bytes read as a PNG three times, ISA-L
// inflating (where built in) every time: with the IDAT chunks after the one
// being inflated read ahead, chunk by chunk, and chunk by chunk with no block
// inflated whole (small images' blocks are, otherwise). Neither reading
// ahead nor whole blocks may show: the same error (kind and text), the same
// source position, the same chunks and the same image storage, or it is a
// finding (reported as a crash).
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

// The default before any read changes it.
const int64_t DefaultWholeBlockMaximumBytes = WholeBlockMaximumBytes;

Outcome Read(const uint8_t* data, size_t size, bool readAhead, bool wholeBlocks) {
    ReadAheadAlways = readAhead;
    ReadAheadMinimumBytes = readAhead ? 0 : INT64_MAX;
    WholeBlockMaximumBytes = wholeBlocks ? DefaultWholeBlockMaximumBytes : -1;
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

void Report(const char* what, const Outcome& a, const char* other, const Outcome& b) {
    std::fprintf(stderr, "%s: \"%s\" at %lld, %u chunks; %s: \"%s\" at %lld, %u chunks%s\n", what, a.Error.c_str(),
                 (long long)a.Position, a.Chunks, other, b.Error.c_str(), (long long)b.Position, b.Chunks,
                 a.Storage != b.Storage ? "; storage differs" : "");
    std::abort();
}

bool Same(const Outcome& a, const Outcome& b) {
    return a.Error == b.Error && a.Position == b.Position && a.Chunks == b.Chunks && a.Storage == b.Storage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IsalMinimumBytes = 0;
    const Outcome ahead = Read(data, size, true, true), byChunk = Read(data, size, false, true),
                  noWhole = Read(data, size, false, false);
    if (!Same(ahead, byChunk)) Report("read ahead", ahead, "chunk by chunk", byChunk);
    if (!Same(byChunk, noWhole)) Report("chunk by chunk", byChunk, "no block whole", noWhole);
    return 0;
}
