// The mask of a transparent image: from its alpha plane, from the alpha of
// its palette entries, or from its key colour.
#include "app/image_mask.h"

#include <cstring>

#include "app/maskextract.h"
#include "app/storage_colors.h"

const char* const SOpaqueImage =
    "The image is opaque: it has neither an alpha channel nor a transparency (tRNS) chunk (PNG colour "
    "type %d).";

namespace {

// The transparency chunk that counts: the first one, when it comes before
// the image data (the PNG standard's place for it); null otherwise.
const TChunktRNS* TransparencyChunk(const TPNGObject& image) {
    for (uint32_t i = 0; i < image.ChunkList->ItemCount(); ++i) {
        const TChunk* chunk = image.ChunkList->ItemAt(int32_t(i));
        if (chunk->ClassType()->InheritsFrom(&TChunkIDAT::ClassInfo)) return nullptr;
        if (chunk->ClassType()->InheritsFrom(&TChunktRNS::ClassInfo)) return static_cast<const TChunktRNS*>(chunk);
    }
    return nullptr;
}

int PaletteEntries(const TPNGObject& image) {
    const TChunk* palette = image.ChunkList->FindByClass(&TChunkPLTE::ClassInfo);
    return palette ? static_cast<const TChunkPLTE*>(palette)->EntryCount : 0;
}

// The stored cell of pixels holding the grey key sample: 16-bit samples
// keep their high byte, 2-bit samples are widened to 4-bit cells over the
// whole 4-bit range (s × 15 / 3), the others keep the bits of their depth.
unsigned GreyKeyCell(unsigned key, uint8_t bitDepth) {
    switch (bitDepth) {
        case 16: return key >> 8;
        case 2: return (key & 3) * 15 / 3;
        case 1:
        case 4:
        case 8: return key & ((1u << bitDepth) - 1);
        default: return 256;  // no cell
    }
}

}  // namespace

TImageMask::TImageMask(const TPNGObject& image, bool alphaOnly, const TMaskLevels& levels)
    : Image_(image), Levels_(levels) {
    const TChunkIHDR* header = image.HeaderChunk();
    if (!header->HasStorage()) throw EPNGHeaderNotPresent(EPngNoValidHeaderText);
    Width_ = int(header->Width);
    Height_ = int(header->Height);
    Row_.resize(size_t(Width_));
    if (HasAlphaChannel(header->ColorType)) return;
    if (alphaOnly) throw EInvalidGraphic(Format(SNoAlphaChannel, int(header->ColorType)));
    const TChunktRNS* chunk = TransparencyChunk(image);
    if (chunk == nullptr) throw EInvalidGraphic(Format(SOpaqueImage, int(header->ColorType)));
    UseTransparencyChunk(*chunk);
}

// Follows the PNG standard's rules for the chunk's length: a chunk of
// another length than the colour type asks for makes no transparency.
void TImageMask::UseTransparencyChunk(const TChunktRNS& chunk) {
    const TChunkIHDR* header = Image_.HeaderChunk();
    const unsigned key0 = (unsigned(chunk.EntryAlpha[0]) << 8) | chunk.EntryAlpha[1];
    bool valid = false;
    switch (header->ColorType) {
        case ctPalette:
            valid = chunk.PayloadSize >= 1 && int(chunk.PayloadSize) <= PaletteEntries(Image_);
            Kind_ = mkCells;
            for (int c = 0; c < 256; ++c) CellLevel_[c] = Levels_.Of[chunk.EntryAlpha[c]];
            break;
        case ctGray: {
            valid = chunk.PayloadSize == 2;
            Kind_ = mkCells;
            const unsigned keyCell = GreyKeyCell(key0, header->BitDepth);
            for (unsigned c = 0; c < 256; ++c) CellLevel_[c] = Levels_.Of[c == keyCell ? 0 : 255];
            break;
        }
        case ctRgb: {
            valid = chunk.PayloadSize == 6;
            Kind_ = mkColorKey;
            const int kept = header->BitDepth == 16 ? 0 : 1;  // the byte of each sample the storage holds
            Key_[0] = chunk.EntryAlpha[4 + kept];
            Key_[1] = chunk.EntryAlpha[2 + kept];
            Key_[2] = chunk.EntryAlpha[kept];
            Clear_ = Levels_.Of[0];
            Opaque_ = Levels_.Of[255];
            break;
        }
        default: break;
    }
    if (!valid) throw EInvalidGraphic(Format(SOpaqueImage, int(header->ColorType)));
    CellBits_ = header->DibInfo.bmiHeader.biBitCount;
}

const uint8_t* TImageMask::Row(int y) {
    uint8_t* out = Row_.data();
    switch (Kind_) {
        case mkAlphaPlane: {
            const uint8_t* alpha = Image_.AlphaRow(y);
            if (Levels_.Identity) return alpha;
            for (int x = 0; x < Width_; ++x) out[x] = Levels_.Of[alpha[x]];
            break;
        }
        case mkCells: {
            const uint8_t* cells = Image_.PixelRow(y);
            for (int x = 0; x < Width_; ++x) out[x] = CellLevel_[StoredCell(cells, x, unsigned(CellBits_))];
            break;
        }
        case mkColorKey: {
            const uint8_t* bgr = Image_.PixelRow(y);
            for (int x = 0; x < Width_; ++x, bgr += 3)
                out[x] = (bgr[0] == Key_[0] && bgr[1] == Key_[1] && bgr[2] == Key_[2]) ? Clear_ : Opaque_;
            break;
        }
    }
    return out;
}
