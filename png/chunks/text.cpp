// The text chunks: tEXt (keyword and plain text) and zTXt (keyword and
// deflated text). Both are parsed into Keyword and TextString when read and
// rebuilt from them when written. Strings are bytes: no character set is
// assumed and nothing is validated.
#include <algorithm>
#include <cstring>
#include <vector>

#include "png/core/storage_access.h"
#include "png/pngimage.h"
#include "png/pngzlib.h"

CHUNK_CLASS_DEFINE(TChunktEXt, TChunk);
CHUNK_CLASS_DEFINE(TChunkzTXt, TChunktEXt);

namespace {
// The payload bytes before the first NUL; the whole payload when it has none.
std::string KeywordOf(const uint8_t* payload, uint32_t size) {
    const uint8_t* end = payload + size;
    return std::string(reinterpret_cast<const char*>(payload),
                       reinterpret_cast<const char*>(std::find(payload, end, uint8_t(0))));
}

// Method byte of zTXt: zlib deflate.
constexpr uint8_t DeflateMethod = 0;
}  // namespace

// ---------------------------------------------------------------- tEXt
bool TChunktEXt::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    if (!TChunk::ReadBody(stream, type, length)) return false;
    // Payloads of 1 or 2 bytes leave both fields as they were.
    if (PayloadSize >= 3) {
        Keyword = KeywordOf(Payload, PayloadSize);
        if (Keyword.size() < PayloadSize) {
            const size_t textStart = Keyword.size() + 1;
            TextString.assign(reinterpret_cast<const char*>(Payload) + textStart, PayloadSize - textStart);
        } else {
            TextString.clear();
        }
    }
    return true;
}

bool TChunktEXt::WriteBody(TStream* stream) {
    const size_t keywordBytes = Keyword.size();
    ResizePayload(uint32_t(keywordBytes + 1 + TextString.size()));
    std::memset(Payload, 0, PayloadSize);
    std::memcpy(Payload, Keyword.data(), keywordBytes);
    std::memcpy(Payload + keywordBytes + 1, TextString.data(), TextString.size());
    return WriteFramed(stream);
}

// Writing rebuilds the payload, so the fields are what a copy needs.
void TChunktEXt::CopyFrom(TChunk* source) {
    const TChunktEXt* text = CopySource(this, source);
    Keyword = text->Keyword;
    TextString = text->TextString;
}

// ---------------------------------------------------------------- zTXt
bool TChunkzTXt::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    if (!TChunktEXt::ReadBody(stream, type, length)) return false;
    // A payload of 3 bytes keeps what the plain text reading found.
    if (PayloadSize >= 4) {
        Keyword = KeywordOf(Payload, PayloadSize);
        TextString.clear();
        const size_t methodAt = Keyword.size() + 1;
        // Unknown methods and text that does not inflate read as empty text.
        if (PayloadSize >= methodAt + 1 && Payload[methodAt] == DeflateMethod) {
            std::vector<uint8_t> text;
            std::string errorText;
            const size_t dataAt = methodAt + 1;
            // Text longer than MaxTextBytes, or than what is left of the
            // image's budget for chunk data, reads as text that does not
            // inflate; inflating stops as soon as it is passed.
            const size_t limit = size_t(std::min<uint64_t>(MaxTextBytes, OwnerImage->ChunkDataLeft()));
            if (InflateBuffer(Payload + dataAt, uint32_t(PayloadSize - dataAt), text, errorText, limit)) {
                OwnerImage->ChargeChunkData(text.size());
                TextString.assign(text.begin(), text.end());
            }
        }
    }
    return true;
}

bool TChunkzTXt::WriteBody(TStream* stream) {
    if (TextString.empty()) TextString = " ";
    std::vector<uint8_t> compressed;
    std::string errorText;
    if (!DeflateBuffer(reinterpret_cast<const uint8_t*>(TextString.data()), uint32_t(TextString.size()),
                       OwnerImage->DeflateLevel, compressed, errorText))
        return false;  // the chunk is left out of the written image
    const size_t keywordBytes = Keyword.size();
    ResizePayload(uint32_t(keywordBytes + 2 + compressed.size()));
    std::memset(Payload, 0, PayloadSize);  // separator and method byte 0
    std::memcpy(Payload, Keyword.data(), keywordBytes);
    std::memcpy(Payload + keywordBytes + 2, compressed.data(), compressed.size());
    return WriteFramed(stream);
}
