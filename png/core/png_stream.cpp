// Reading a PNG stream into the chunk list, and writing the list back.
#include <cstring>
#include <new>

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
    ChunkDataLeft_ = MaxStoredChunkBytes;
    uint32_t n = 0;  // chunks stored so far, plus the one being read
    bool hasImageData = false;
    try {
        for (;;) {
            ++n;
            if (n > ChunkList->ItemCount()) ChunkList->SetItemCount(ChunkList->ItemCount() + ListGrowth);

            // A length cut short reads as if its missing bytes were 0; only a
            // stream that ends before it ends the image here.
            uint8_t lengthBytes[4] = {0, 0, 0, 0};
            if (ReadFully(stream, lengthBytes, 4) == 0) {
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
            // Bounds on what a file may make the object hold, checked before
            // the chunk is made: one header, a number of chunks, and the
            // bytes of their data (the image data is decoded, not stored).
            if (n > 1 && ChunkTypeIs(type, "IHDR")) {
                ChunkList->SetItemCount(n - 1);
                Fail<EPngInvalidIHDR>(EPngSecondHeaderText);
            }
            if (n > MaxStoredChunks) {
                ChunkList->SetItemCount(n - 1);
                Fail<EPngError>(EPngTooManyChunksText);
            }
            if (!isImageData) {
                if (length > ChunkDataLeft_) {
                    ChunkList->SetItemCount(n - 1);
                    Fail<EPngError>(EPngTooMuchChunkDataText);
                }
                ChunkDataLeft_ -= length;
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
        // chunks stored before them, without empty entries. Running out of
        // memory is the component's own kind, whoever noticed it.
        uint32_t stored = 0;
        while (stored < ChunkList->ItemCount() && ChunkList->ItemAt(int32_t(stored))) ++stored;
        ChunkList->SetItemCount(stored);
        try {
            throw;
        } catch (const std::bad_alloc&) {
            Fail<EPNGOutMemory>(EPngOutOfResourcesText);
        } catch (const EOutOfMemory&) {
            Fail<EPNGOutMemory>(EPngOutOfResourcesText);
        }
    }
    ChunkList->SetItemCount(n);

    if (!hasImageData) Fail<EPNGNoImageData>(EPngNoDataText);
}

void TPNGObject::ChargeChunkData(uint64_t bytes) {
    if (bytes > ChunkDataLeft_) Fail<EPngError>(EPngTooMuchChunkDataText);
    ChunkDataLeft_ -= bytes;
}

void TPNGObject::WriteToStream(TStream* stream) {
    // A header without pixels (a failed header read, or a width or height
    // of 0, which the PNG standard does not allow) cannot be written: it is
    // refused before the first byte.
    if (HasHeader() && !HeaderChunk()->HasStorage()) Fail<EPNGHeaderNotPresent>(EPngNoValidHeaderText);
    stream->Write(PngSignature, 8);
    for (uint32_t i = 0; i < ChunkList->ItemCount(); ++i) ChunkList->ItemAt(int32_t(i))->WriteBody(stream);
}
