// Reading a PNG stream into the chunk list, and writing the list back.
#include <cstring>

#include "png/core/bytes.h"
#include "png/core/chunk_frame.h"
#include "png/pngimage.h"

namespace {
const uint8_t PngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr uint32_t ListGrowth = 10;

}  // namespace

void TPNGObject::ReadFromStream(TStream* stream) {
    RemoveAllChunks();

    uint8_t signature[8] = {};
    if (ReadFully(stream, signature, 8) < 8 || std::memcmp(signature, PngSignature, 8) != 0)
        Fail<EPNGInvalidFileHeader>(EPngInvalidFileHeaderText);

    ChunkList->SetItemCount(ListGrowth);
    uint32_t n = 0;  // chunks stored so far, plus the one being read
    bool hasImageData = false;
    try {
        for (;;) {
            ++n;
            if (n > ChunkList->ItemCount()) ChunkList->SetItemCount(ChunkList->ItemCount() + ListGrowth);

            uint8_t lengthBytes[4];
            if (ReadFully(stream, lengthBytes, 4) < 4) {
                ChunkList->SetItemCount(n - 1);
                Fail<EPngUnexpectedEnd>(EPngUnexpectedEndText);
            }
            const uint32_t length = ReadBe32(lengthBytes);
            // The PNG standard forbids lengths with the top bit set; refuse
            // them before anything is allocated or skipped.
            if (length > MaxChunkLength) {
                ChunkList->SetItemCount(n - 1);
                Fail<EPngError>(EPngChunkTooLongText);
            }

            uint8_t type[4] = {0, 0, 0, 0};
            ReadFully(stream, type, 4);

            if (n == 1 && !ChunkTypeIs(type, "IHDR")) {
                ChunkList->SetItemCount(0);
                Fail<EPNGIHDRNotFirst>(EPngIhdrNotFirstText);
            }

            bool isImageData = ChunkTypeIs(type, "IDAT");
            if ((isImageData && hasImageData) || ChunkTypeIs(type, "cHRM")) {
                // Later image data and chromaticities are skipped unread.
                --n;
                stream->Seek(int64_t(length) + 4, soCurrent);
                continue;
            }
            if (isImageData) hasImageData = true;

            TChunk* chunk = CreateChunkForType(this, type);
            ChunkList->PutItemAt(int32_t(n - 1), chunk);

            if (chunk->ClassType() == &TChunk::ClassInfo && (type[0] & 0x20) == 0 && type[0] != 0) {
                ChunkList->SetItemCount(n);
                Fail<EPNGUnknownCriticalChunk>(EPngCriticalPartText);
            }

            bool goOn;
            try {
                goOn = chunk->ReadBody(stream, type, int32_t(length));
            } catch (...) {
                ChunkList->SetItemCount(n);
                throw;
            }
            if (!goOn || ChunkTypeIs(type, "IEND")) break;
        }
    } catch (...) {
        // Errors of the stream itself pass through; the list keeps the
        // chunks stored before them, without empty entries.
        uint32_t stored = 0;
        while (stored < ChunkList->ItemCount() && ChunkList->ItemAt(int32_t(stored))) ++stored;
        ChunkList->SetItemCount(stored);
        throw;
    }
    ChunkList->SetItemCount(n);

    if (!hasImageData) Fail<EPNGNoImageData>(EPngNoDataText);
}

void TPNGObject::WriteToStream(TStream* stream) {
    stream->Write(PngSignature, 8);
    for (uint32_t i = 0; i < ChunkList->ItemCount(); ++i) ChunkList->ItemAt(int32_t(i))->WriteBody(stream);
}
