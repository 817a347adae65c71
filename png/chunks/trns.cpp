// The transparency chunk: per-entry alpha of a palette, or the key sample(s)
// of a grey or RGB image. Decoding never reads it; drawing and conversion
// derive the transparency kind and the key colour from it.
#include <algorithm>
#include <cstring>

#include "png/core/storage_access.h"
#include "png/pngimage.h"

CHUNK_CLASS_DEFINE(TChunktRNS, TChunk);

bool TChunktRNS::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    if (!TChunk::ReadBody(stream, type, length)) return false;
    if (PayloadSize > 256) OwnerImage->Fail<EPNGInvalidPalette>(EPngInvalidPaletteText);
    std::memset(EntryAlpha, 255, sizeof(EntryAlpha));
    std::memcpy(EntryAlpha, Payload, PayloadSize);

    switch (OwnerHeader()->ColorType) {
        case ctGray:
        case ctRgb: IsColorKey = true; break;
        case ctPalette: {
            // One key colour only when exactly one entry is below 255 and it
            // is fully transparent; partial alpha is per-pixel transparency.
            int below = 0;
            bool keyIsClear = false;
            for (uint32_t i = 0; i < PayloadSize; ++i) {
                if (EntryAlpha[i] != 255) {
                    ++below;
                    keyIsClear = EntryAlpha[i] == 0;
                }
            }
            IsColorKey = below == 1 && keyIsClear;
            break;
        }
        default: break;
    }
    return true;
}

bool TChunktRNS::WriteBody(TStream* stream) {
    if (PayloadSize <= 256) std::memcpy(Payload, EntryAlpha, PayloadSize);
    return WriteFramed(stream);
}

void TChunktRNS::CopyFrom(TChunk* source) {
    const TChunktRNS* from = CopySource(this, source);
    std::memcpy(EntryAlpha, from->EntryAlpha, sizeof(EntryAlpha));
    IsColorKey = from->IsColorKey;
    TChunk::CopyFrom(source);
}

// The key as the image displays it: reduced as the decoder reduces pixels,
// then through the colour table (grey) or the gamma table (RGB).
TColor TChunktRNS::KeyColor() const {
    const TChunkIHDR* header = OwnerHeader();
    switch (header->ColorType) {
        case ctGray: {
            // The colour-table entry of pixels holding the key sample (a sample
            // beyond the bit depth keeps only the bits the depth has).
            const unsigned sample = (unsigned(EntryAlpha[0]) << 8) | EntryAlpha[1];
            unsigned index;
            switch (header->BitDepth) {
                case 16: index = sample >> 8; break;
                case 2: index = (sample & 3) * Gray2CellFactor; break;
                case 1:
                case 4: index = sample & SampleMask[header->BitDepth]; break;
                default: index = sample & 255; break;
            }
            const RGBQUAD& entry = header->DibInfo.bmiColors[index];
            return ColorFromRgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
        }
        case ctRgb: {
            const int high = header->BitDepth == 16 ? 0 : 1;  // the byte the decoder keeps
            const uint8_t* lut = OwnerImage->GammaLut;
            return ColorFromRgb(lut[EntryAlpha[high]], lut[EntryAlpha[2 + high]], lut[EntryAlpha[4 + high]]);
        }
        case ctPalette: {
            // The first fully transparent entry; black when there is none (or
            // no palette).
            for (uint32_t i = 0; i < std::min<uint32_t>(PayloadSize, 256); ++i) {
                if (EntryAlpha[i] != 0) continue;
                const TChunkPLTE* palette = FindChunk<TChunkPLTE>(OwnerImage);
                if (!palette) return 0;
                return ColorFromEntry(palette->EntryColor(uint8_t(i)));
            }
            return 0;
        }
        default: return 0;
    }
}

void TChunktRNS::SetKeyColor(TColor color) {
    std::memset(EntryAlpha, 0, sizeof(EntryAlpha));
    IsColorKey = true;
    const uint8_t red = uint8_t(color), green = uint8_t(color >> 8), blue = uint8_t(color >> 16);
    const TChunkIHDR* header = OwnerHeader();
    switch (header->ColorType) {
        case ctGray:
            ResizePayload(2);
            EntryAlpha[1] = red;
            break;
        case ctRgb:
            ResizePayload(6);
            EntryAlpha[1] = red;
            EntryAlpha[3] = green;
            EntryAlpha[5] = blue;
            break;
        case ctPalette: {
            int index = 0;
            for (int i = 0; i < 256; ++i) {
                const RGBQUAD& entry = header->DibInfo.bmiColors[i];
                if (entry.rgbBlue == blue && entry.rgbGreen == green && entry.rgbRed == red) {
                    index = i;
                    break;
                }
            }
            std::memset(EntryAlpha, 255, size_t(index));
            ResizePayload(uint32_t(index) + 1);
            break;
        }
        default: break;
    }
}
