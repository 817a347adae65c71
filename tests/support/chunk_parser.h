// A PNG file taken apart into its chunks, independently of the component.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace testsupport {

struct ChunkRecord {
    std::string Type;
    Bytes Data;
    bool CrcOk = false;
    size_t Offset = 0;  // where the frame starts in the file
};

// The chunks after the signature, in file order. `complete` tells whether
// the bytes held a signature and whole frames up to their end.
std::vector<ChunkRecord> ParseChunks(const Bytes& file, bool* complete = nullptr);
// The PNG signature followed by the bytes (bare chunk frames).
Bytes WithSignature(const uint8_t* frames, size_t size);
// The chunk types in order, every run of IDAT chunks written as one "IDAT".
std::vector<std::string> ChunkSequence(const std::vector<ChunkRecord>& chunks);
// The chunks that are neither header, palette, transparency nor image data
// (nor cHRM, which is not kept), in order with their data; zTXt as keyword,
// NUL and inflated text, since it is compressed anew when written. (A
// transparency key is written as the written samples represent it.)
std::vector<std::pair<std::string, Bytes>> AncillaryContent(const std::vector<ChunkRecord>& chunks);
// The data lengths of the IDAT chunks, in order.
std::vector<uint32_t> IdatLengths(const std::vector<ChunkRecord>& chunks);
// The data of all IDAT chunks, one after the other.
Bytes JoinedImageData(const std::vector<ChunkRecord>& chunks);
// The concatenated data of all IDAT chunks, inflated; false when it is not
// one complete zlib stream (trailing bytes included).
bool InflateImageData(const std::vector<ChunkRecord>& chunks, Bytes& raw);

}  // namespace testsupport
