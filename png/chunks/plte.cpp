// The palette chunk. Its colours live in the colour table of the image
// storage, gamma-corrected when read; the chunk keeps only their number.
#include "png/core/storage_access.h"
#include "png/pngimage.h"

// Reading sends RGB triples through GammaLut into the header chunk's colour table, and writing
// rebuilds them from that table through InverseGammaLut. The header must be read first, since
// AllocateImage clears the table, and a gamma chunk affects only palettes read after it.
CHUNK_CLASS_DEFINE(TChunkPLTE, TChunk);

bool TChunkPLTE::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    if (!TChunk::ReadBody(stream, type, length)) return false;
    // Keeps the loop below inside the 256-entry table: 768 bytes pass as 256 entries, 769 leave a
    // remainder.
    if (PayloadSize % 3 != 0 || PayloadSize / 3 > 256)
        OwnerImage->Fail<EPNGInvalidPalette>(EPngInvalidPaletteText);
    EntryCount = int32_t(PayloadSize / 3);

    const uint8_t* lut = OwnerImage->GammaLut;
    RGBQUAD* table = OwnerHeader()->DibInfo.bmiColors;
    const uint8_t* rgb = Payload;
    for (int32_t i = 0; i < EntryCount; ++i, rgb += 3) {
        table[i].rgbRed = lut[rgb[0]];
        table[i].rgbGreen = lut[rgb[1]];
        table[i].rgbBlue = lut[rgb[2]];
        table[i].rgbReserved = 0;
    }
    return true;
}

bool TChunkPLTE::WriteBody(TStream* stream) {
    ResizePayload(uint32_t(EntryCount) * 3);
    const uint8_t* inverse = OwnerImage->InverseGammaLut;
    const RGBQUAD* table = OwnerHeader()->DibInfo.bmiColors;
    uint8_t* rgb = Payload;
    for (int32_t i = 0; i < EntryCount; ++i, rgb += 3) {
        // File values that share a displayed value come back as the largest of them, so the bytes
        // can differ from those read.
        rgb[0] = inverse[table[i].rgbRed];
        rgb[1] = inverse[table[i].rgbGreen];
        rgb[2] = inverse[table[i].rgbBlue];
    }
    return WriteFramed(stream);
}

// The colours travel with the header's colour table.
void TChunkPLTE::CopyFrom(TChunk* source) {
    EntryCount = CopySource(this, source)->EntryCount;
}

uint32_t TChunkPLTE::EntryColor(uint8_t index) const {
    // The signed comparison makes an empty palette reject index 0 too, as 0 > -1.
    if (int32_t(index) > EntryCount - 1) OwnerImage->Fail<EPngError>(EPngMissingPaletteEntryText);
    const RGBQUAD& entry = OwnerHeader()->DibInfo.bmiColors[index];
    // Red is the high byte: 255, 128, 0 gives 0xFF8000.
    return (uint32_t(entry.rgbRed) << 16) | (uint32_t(entry.rgbGreen) << 8) | entry.rgbBlue;
}
