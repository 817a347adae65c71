// Row and pixel access to the decoded image: pointers into the storage for
// bulk work, and TColor reads and writes of single pixels.
#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "png/pngimage.h"
#include "png/core/storage_access.h"

namespace {

// The header when (x, y) lies inside an image that holds pixels; null
// otherwise, so that every coordinate of an image without storage is outside.
TChunkIHDR* HeaderForPixel(const TPNGObject* image, int32_t x, int32_t y) {
    TChunkIHDR* header = HeaderWithStorage(image);
    if (header == nullptr || x < 0 || y < 0 || uint32_t(x) >= header->Width ||
        uint32_t(y) >= header->Height)
        return nullptr;
    return header;
}

// Where a packed pixel (1, 4 or 8 bits) lies in the storage.
struct PackedCell {
    uint8_t* Byte = nullptr;
    unsigned Shift = 0;  // right shift that brings the pixel to the low bits
    unsigned Bits = 0;   // bits per pixel
    uint8_t Value() const { return uint8_t((*Byte >> Shift) & SampleMask[Bits]); }
    // Replaces the pixel's bits only.
    void Store(uint8_t value) const {
        const unsigned mask = unsigned(SampleMask[Bits]) << Shift;
        *Byte = uint8_t((*Byte & ~mask) | ((unsigned(value) << Shift) & mask));
    }
};

bool LocatePackedPixel(const TChunkIHDR& header, int32_t x, int32_t y, PackedCell& cell) {
    const unsigned bits = header.DibInfo.bmiHeader.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8) return false;
    const unsigned perByte = 8 / bits;
    cell.Byte = header.ImageRow(uint32_t(y)) + unsigned(x) / perByte;
    cell.Shift = 8 - bits - bits * (unsigned(x) % perByte);
    cell.Bits = bits;
    return true;
}

// The 3-byte pixel (blue, green, red) of 24-bit storage, or null.
uint8_t* RgbPixel(const TChunkIHDR& header, int32_t x, int32_t y) {
    if (header.DibInfo.bmiHeader.biBitCount != 24) return nullptr;
    return header.ImageRow(uint32_t(y)) + size_t(x) * 3;
}

unsigned SquaredDistance(const RGBQUAD& entry, COLORREF color) {
    const int red = int(entry.rgbRed) - GetRValue(color);
    const int green = int(entry.rgbGreen) - GetGValue(color);
    const int blue = int(entry.rgbBlue) - GetBValue(color);
    return unsigned(red * red + green * green + blue * blue);
}

// The colour-table entry nearest to the colour among the first count
// entries; the lowest index wins a tie.
uint8_t NearestTableEntry(const TChunkIHDR& header, COLORREF color, unsigned count) {
    unsigned best = 0;
    unsigned bestDistance = ~0u;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned distance = SquaredDistance(header.DibInfo.bmiColors[i], color);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return uint8_t(best);
}

// Grey with alpha: the index of the grey-ramp entry (red = green = blue,
// perhaps gamma-mapped) nearest to the colour's grey (r + g + b) / 3, rounded.
uint8_t NearestGrayEntry(const TChunkIHDR& header, COLORREF color) {
    const int grey = (GetRValue(color) + GetGValue(color) + GetBValue(color) + 1) / 3;
    int best = 0;
    int bestDistance = 256;
    for (int i = 0; i < 256; ++i) {
        const int distance = std::abs(int(header.DibInfo.bmiColors[i].rgbRed) - grey);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return uint8_t(best);
}

}  // namespace

uint8_t* TPNGObject::PixelRow(int32_t y) const {
    TChunkIHDR* header = HeaderChunk();
    if (!header->HasStorage()) return nullptr;
    return header->ImageBits + (ptrdiff_t(header->Height) - 1 - y) * header->RowStride;
}

uint8_t* TPNGObject::AlphaRow(int32_t y) const {
    TChunkIHDR* header = HeaderChunk();
    if (!HasAlphaChannel(header->ColorType) || header->AlphaPlane == nullptr)
        return nullptr;
    return header->AlphaPlane + ptrdiff_t(y) * header->Width;
}

TColor TPNGObject::PixelColor(int32_t x, int32_t y) {
    const TChunkIHDR* header = HeaderForPixel(this, x, y);
    if (header == nullptr) return 0;
    switch (header->ColorType) {
        case ctGray:
        case ctPalette:
        case ctGrayAlpha:  // one grey byte per pixel, read through the colour table as grey
            return ReadPackedPixel(this, x, y);
        case ctRgb:
        case ctRgba:
            return ReadRgbPixel(this, x, y);
        default:
            return 0;
    }
}

void TPNGObject::SetPixelColor(int32_t x, int32_t y, TColor color) {
    const TChunkIHDR* header = HeaderForPixel(this, x, y);
    if (header == nullptr) return;
    switch (header->ColorType) {
        case ctGray:
        case ctPalette:
        case ctGrayAlpha:
            WritePackedPixel(this, x, y, color);
            break;
        case ctRgb:
        case ctRgba:
            WriteRgbPixel(this, x, y, color);
            break;
        default:
            break;
    }
}

TColor ReadPackedPixel(TPNGObject* image, int32_t x, int32_t y) {
    const TChunkIHDR* header = HeaderForPixel(image, x, y);
    PackedCell cell;
    if (header == nullptr || !LocatePackedPixel(*header, x, y, cell)) return 0;
    const uint8_t value = cell.Value();

    if (header->ColorType == ctPalette) {
        // An indexed image without a palette has no colours: it reads black.
        const TChunkPLTE* palette = FindChunk<TChunkPLTE>(image);
        if (palette == nullptr) return 0;
        // The table already holds the gamma-corrected palette.
        return ColorFromEntry(palette->EntryColor(value));
    }
    // Grey (with or without alpha): the pixel's colour-table entry, which
    // holds the gamma-corrected grey ramp.
    const RGBQUAD& entry = header->DibInfo.bmiColors[value];
    return ColorFromRgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
}

void WritePackedPixel(TPNGObject* image, int32_t x, int32_t y, TColor color) {
    const TChunkIHDR* header = HeaderForPixel(image, x, y);
    PackedCell cell;
    if (header == nullptr || !LocatePackedPixel(*header, x, y, cell)) return;
    const COLORREF rgb = COLORREF(ColorToRGB(color));

    if (header->ColorType == ctGrayAlpha) {
        cell.Store(NearestGrayEntry(*header, rgb));  // the alpha stays as it is
        return;
    }
    uint8_t index = uint8_t(GetNearestPaletteIndex(image->MakeGdiPalette(), rgb));
    // The GDI palette covers all 256 table entries. An index that the pixel's
    // bits cannot hold, or that lies past the image's palette, is replaced by
    // the nearest entry the pixel can validly store.
    unsigned usable = 1u << cell.Bits;
    const TChunkPLTE* palette = header->ColorType == ctPalette ? FindChunk<TChunkPLTE>(image) : nullptr;
    if (palette != nullptr && palette->EntryCount > 0)
        usable = std::min(usable, unsigned(palette->EntryCount));
    if (index >= usable) index = NearestTableEntry(*header, rgb, usable);
    cell.Store(index);
}

TColor ReadRgbPixel(TPNGObject* image, int32_t x, int32_t y) {
    const TChunkIHDR* header = HeaderForPixel(image, x, y);
    const uint8_t* pixel = header ? RgbPixel(*header, x, y) : nullptr;
    if (pixel == nullptr) return 0;
    // The stored bytes already carry the decoder's gamma correction.
    return ColorFromRgb(pixel[2], pixel[1], pixel[0]);
}

void WriteRgbPixel(TPNGObject* image, int32_t x, int32_t y, TColor color) {
    const TChunkIHDR* header = HeaderForPixel(image, x, y);
    uint8_t* pixel = header ? RgbPixel(*header, x, y) : nullptr;
    if (pixel == nullptr) return;
    const COLORREF rgb = COLORREF(ColorToRGB(color));
    pixel[2] = GetRValue(rgb);
    pixel[1] = GetGValue(rgb);
    pixel[0] = GetBValue(rgb);
}
