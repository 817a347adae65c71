/*
 * Splits PNG bytes into chunk records and derives the views that tests compare. ParseChunks makes
 * the records which the later functions take, and WithSignature turns bare frames into bytes it
 * accepts. InflateImageData joins the IDAT data first, because a single zlib stream may be cut
 * anywhere between chunks.
 */
#include "support/chunk_parser.h"

#include <algorithm>
#include <cstring>

#include "support/png_builder.h"
#include "support/zlib_stream.h"

namespace testsupport {

std::vector<ChunkRecord> ParseChunks(const Bytes& file, bool* complete) {
    std::vector<ChunkRecord> chunks;
    const Bytes signature = PngSignature();
    bool whole = file.size() >= 8 && std::equal(signature.begin(), signature.end(), file.begin());
    size_t at = 8;
    while (whole && at < file.size()) {
        // A frame has 12 bytes besides its data: length, type and CRC, four each. A shorter rest
        // ends the parse, and the chunks found so far are still returned.
        if (file.size() - at < 12) {
            whole = false;
            break;
        }
        const uint32_t length = Be32(&file[at]);
        // At least 12 bytes are left here, so the subtraction cannot wrap; with 20 left, a length
        // of up to 8 passes.
        if (file.size() - at - 12 < length) {
            whole = false;
            break;
        }
        ChunkRecord chunk;
        chunk.Type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
        chunk.Data.assign(file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
        // The CRC covers type and data but not the length; a mismatch is only recorded and parsing
        // goes on.
        chunk.CrcOk = Crc32(chunk.Type, chunk.Data) == Be32(&file[at + 8 + length]);
        chunk.Offset = at;
        chunks.push_back(std::move(chunk));
        at += 12 + size_t(length);
    }
    if (complete) *complete = whole;
    return chunks;
}

Bytes WithSignature(const uint8_t* frames, size_t size) {
    Bytes file = PngSignature();
    file.resize(8 + size);
    if (size > 0) std::memcpy(file.data() + 8, frames, size);
    return file;
}

std::vector<std::string> ChunkSequence(const std::vector<ChunkRecord>& chunks) {
    std::vector<std::string> types;
    // IHDR, IDAT, IDAT, IEND becomes IHDR, IDAT, IEND, while an IDAT after some other chunk starts
    // a new entry.
    for (const ChunkRecord& chunk : chunks)
        if (chunk.Type != "IDAT" || types.empty() || types.back() != "IDAT") types.push_back(chunk.Type);
    return types;
}

std::vector<std::pair<std::string, Bytes>> AncillaryContent(const std::vector<ChunkRecord>& chunks) {
    std::vector<std::pair<std::string, Bytes>> content;
    for (const ChunkRecord& chunk : chunks) {
        if (chunk.Type == "IHDR" || chunk.Type == "PLTE" || chunk.Type == "IDAT" || chunk.Type == "cHRM" ||
            chunk.Type == "tRNS")
            continue;
        Bytes data = chunk.Data;
        if (chunk.Type == "zTXt") {
            const auto nul = std::find(data.begin(), data.end(), uint8_t(0));
            Bytes text;
            // The compression method byte follows the NUL, so the zlib stream starts at nul + 2.
            // Without both bytes, or when inflating fails, the data stays as stored.
            if (data.end() - nul >= 2 && InflateAll(Bytes(nul + 2, data.end()), text)) {
                data.assign(data.begin(), nul + 1);
                data.insert(data.end(), text.begin(), text.end());
            }
        }
        content.emplace_back(chunk.Type, data);
    }
    return content;
}

std::vector<uint32_t> IdatLengths(const std::vector<ChunkRecord>& chunks) {
    std::vector<uint32_t> lengths;
    for (const ChunkRecord& chunk : chunks)
        if (chunk.Type == "IDAT") lengths.push_back(uint32_t(chunk.Data.size()));
    return lengths;
}

Bytes JoinedImageData(const std::vector<ChunkRecord>& chunks) {
    Bytes joined;
    for (const ChunkRecord& chunk : chunks)
        if (chunk.Type == "IDAT") joined.insert(joined.end(), chunk.Data.begin(), chunk.Data.end());
    return joined;
}

bool InflateImageData(const std::vector<ChunkRecord>& chunks, Bytes& raw) {
    return InflateAll(JoinedImageData(chunks), raw);
}

}  // namespace testsupport
