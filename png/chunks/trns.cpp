// The transparency chunk: per-entry alpha of a palette, or the key sample(s)
// of a grey or RGB image. Decoding never reads it; drawing and conversion
// derive the transparency kind and the key colour from it.
#include <algorithm>
#include <cstring>

#include "png/core/bytes.h"
#include "png/core/storage_access.h"
#include "png/pngimage.h"

CHUNK_CLASS_DEFINE(TChunktRNS, TChunk);

bool TChunktRNS::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    if (!TChunk::ReadBody(stream, type, length)) return false;
    if (PayloadSize > 256) OwnerImage->Fail<EPNGInvalidPalette>(EPngInvalidPaletteText);
    std::memset(EntryAlpha, 255, sizeof(EntryAlpha));
    std::memcpy(EntryAlpha, Payload, PayloadSize);
    KeyBitDepth = OwnerHeader()->BitDepth;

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
    MatchKeyToWrittenSamples();
    if (PayloadSize <= 256) std::memcpy(Payload, EntryAlpha, PayloadSize);
    return WriteFramed(stream);
}

void TChunktRNS::CopyFrom(TChunk* source) {
    const TChunktRNS* from = CopySource(this, source);
    std::memcpy(EntryAlpha, from->EntryAlpha, sizeof(EntryAlpha));
    IsColorKey = from->IsColorKey;
    KeyBitDepth = from->KeyBitDepth;
    TChunk::CopyFrom(source);
}

namespace {

// The storage's byte for a key sample of the given bit depth: the
// colour-table index of grey pixels holding it (a sample beyond the bit
// depth keeps only the bits the depth has), or a colour sample as the
// decoder keeps it.
uint8_t StoredSample(unsigned sample, uint8_t bitDepth) {
    switch (bitDepth) {
        case 16: return uint8_t(sample >> 8);
        case 2: return uint8_t((sample & 3) * Gray2CellFactor);
        case 1:
        case 4: return uint8_t(sample & SampleMask[bitDepth]);
        default: return uint8_t(sample);
    }
}

// The sample the encoder writes for a stored byte at the bit depth written.
uint16_t WrittenSample(uint8_t stored, uint8_t bitDepth) { return bitDepth == 16 ? uint16_t(stored << 8) : stored; }

}  // namespace

uint8_t TChunktRNS::KeySampleDepth() const {
    return KeyBitDepth != 0 ? KeyBitDepth : OwnerHeader()->BitDepth;
}

// The key as the image displays it: reduced as the decoder reduces pixels,
// then through the colour table (grey) or the gamma table (RGB).
TColor TChunktRNS::KeyColor() const {
    const TChunkIHDR* header = OwnerHeader();
    switch (header->ColorType) {
        case ctGray: {
            const RGBQUAD& entry = header->DibInfo.bmiColors[StoredSample(ReadBe16(EntryAlpha), KeySampleDepth())];
            return ColorFromRgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
        }
        case ctRgb: {
            const uint8_t depth = KeySampleDepth();
            const uint8_t* lut = OwnerImage->GammaLut;
            return ColorFromRgb(lut[StoredSample(ReadBe16(EntryAlpha), depth)],
                                lut[StoredSample(ReadBe16(EntryAlpha + 2), depth)],
                                lut[StoredSample(ReadBe16(EntryAlpha + 4), depth)]);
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

// The encoder writes 16-bit samples as their stored high byte and a zero
// byte, 2-bit grey as the 4-bit cells of the storage, and colour samples
// through InverseGammaLut. The key is written the same way, so that the
// pixels the object showed as transparent are exactly those the written
// file keys out; the object then holds the key it wrote, of the bit depth
// the header now has.
void TChunktRNS::MatchKeyToWrittenSamples() {
    const TChunkIHDR* header = OwnerHeader();
    const uint8_t from = KeySampleDepth(), to = header->BitDepth;
    if (header->ColorType == ctGray && PayloadSize >= 2) {
        WriteBe16(EntryAlpha, WrittenSample(StoredSample(ReadBe16(EntryAlpha), from), to));
    } else if (header->ColorType == ctRgb && PayloadSize >= 6) {
        for (int c = 0; c < 3; ++c) {
            const uint8_t shown = OwnerImage->GammaLut[StoredSample(ReadBe16(EntryAlpha + 2 * c), from)];
            WriteBe16(EntryAlpha + 2 * c, WrittenSample(OwnerImage->InverseGammaLut[shown], to));
        }
    }
    KeyBitDepth = to;
}

void TChunktRNS::SetKeyColor(TColor color) {
    std::memset(EntryAlpha, 0, sizeof(EntryAlpha));
    IsColorKey = true;
    const uint8_t red = uint8_t(color), green = uint8_t(color >> 8), blue = uint8_t(color >> 16);
    const TChunkIHDR* header = OwnerHeader();
    KeyBitDepth = header->BitDepth;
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
