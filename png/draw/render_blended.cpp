// The per-pixel path of drawing: the destination area under the image is
// read into a 32-bit buffer, every pixel is blended with the image by its
// alpha, and the buffer is written back. The image is drawn at its own size.
#include <algorithm>
#include <cstddef>

#include "png/pngimage.h"
#include "png/core/storage_access.h"

namespace {

// A memory DC with a top-down 32-bit DIB section selected, released on every
// way out of the drawing call.
struct BlendSurface {
    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Previous = nullptr;
    uint8_t* Bits = nullptr;

    BlendSurface() = default;
    BlendSurface(const BlendSurface&) = delete;
    BlendSurface& operator=(const BlendSurface&) = delete;
    ~BlendSurface() {
        if (Previous != nullptr) SelectObject(DC, Previous);
        if (Bitmap != nullptr) DeleteObject(Bitmap);
        if (DC != nullptr) DeleteDC(DC);
    }
};

// A source colour with its alpha, as the blend loop reads it from a table.
struct BlendEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Alpha = 255;
};

// out = (src * a + dst * (255 - a) + 255) >> 8: exact at a = 0 and a = 255.
inline uint8_t BlendChannel(unsigned src, unsigned dst, unsigned alpha) {
    return uint8_t((src * alpha + dst * (255 - alpha) + 255) >> 8);
}

// Blends one source colour into a buffer pixel (blue, green, red, unused).
inline void BlendInto(uint8_t* pixel, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    pixel[0] = BlendChannel(blue, pixel[0], alpha);
    pixel[1] = BlendChannel(green, pixel[1], alpha);
    pixel[2] = BlendChannel(red, pixel[2], alpha);
}

// 24-bit storage (colour types 2 and 6): blue, green, red with the alpha plane.
void BlendRgbRows(const TChunkIHDR& header, uint8_t* buffer) {
    const uint32_t width = header.Width;
    for (uint32_t y = 0; y < header.Height; ++y) {
        const uint8_t* source = header.ImageRow(y);
        const uint8_t* alpha = header.AlphaPlane ? header.AlphaPlane + size_t(y) * width : nullptr;
        uint8_t* out = buffer + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, source += 3, out += 4)
            BlendInto(out, source[2], source[1], source[0], alpha ? alpha[x] : 255);
    }
}

// Grey with alpha, stored as 8-bit colour-table indices: the colour is the
// grey's colour-table entry (so gamma applies as for every grey image).
void BlendGrayAlphaRows(const TChunkIHDR& header, uint8_t* buffer) {
    BlendEntry table[256];
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& entry = header.DibInfo.bmiColors[i];
        table[i] = {entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 255};
    }
    const uint32_t width = header.Width;
    for (uint32_t y = 0; y < header.Height; ++y) {
        const uint8_t* source = header.ImageRow(y);
        const uint8_t* alpha = header.AlphaPlane ? header.AlphaPlane + size_t(y) * width : nullptr;
        uint8_t* out = buffer + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            const BlendEntry& e = table[source[x]];
            BlendInto(out, e.Red, e.Green, e.Blue, alpha ? alpha[x] : 255);
        }
    }
}

// Indexed storage of 1, 4 or 8 bits: colour from the palette, alpha from the
// tRNS chunk. Both are resolved into one table per call; an index at or past
// the palette's end still raises, through EntryColor, when a pixel uses it.
void BlendIndexedRows(const TPNGObject& image, const TChunkIHDR& header, uint8_t* buffer) {
    const TChunkPLTE* palette = FindChunk<TChunkPLTE>(&image);
    const TChunktRNS* transparency = FindChunk<TChunktRNS>(&image);

    BlendEntry table[256];
    unsigned validEntries = 256;
    if (palette != nullptr) {
        validEntries = unsigned(std::clamp(palette->EntryCount, 0, 256));
        for (unsigned i = 0; i < validEntries; ++i) {
            const uint32_t color = palette->EntryColor(uint8_t(i));
            table[i].Red = uint8_t(color >> 16);
            table[i].Green = uint8_t(color >> 8);
            table[i].Blue = uint8_t(color);
        }
    }
    // Without a PLTE chunk there is no colour to look up: every pixel is
    // black, with the alpha its tRNS entry gives.
    if (transparency != nullptr)
        for (int i = 0; i < 256; ++i) table[i].Alpha = transparency->EntryAlpha[i];

    const unsigned bits = header.DibInfo.bmiHeader.biBitCount;
    const unsigned perByteShift = bits == 1 ? 3 : bits == 4 ? 1 : 0;  // log2(pixels per byte)
    const unsigned inByteMask = (1u << perByteShift) - 1;
    const unsigned sampleMask = SampleMask[bits];
    const uint32_t width = header.Width;

    for (uint32_t y = 0; y < header.Height; ++y) {
        const uint8_t* source = header.ImageRow(y);
        uint8_t* out = buffer + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            // Leftmost pixel in the most significant bits; only width pixels
            // per row, whatever the padding bits of the last byte hold.
            const unsigned shift = 8 - bits - bits * (x & inByteMask);
            const unsigned index = (source[x >> perByteShift] >> shift) & sampleMask;
            if (index >= validEntries) palette->EntryColor(uint8_t(index));  // raises EPngError
            const BlendEntry& e = table[index];
            BlendInto(out, e.Red, e.Green, e.Blue, e.Alpha);
        }
    }
}

}  // namespace

void TPNGObject::RenderBlended(HDC dc, const TRect& rect) {
    TChunkIHDR* header = HeaderChunk();
    if (!header->HasStorage() || header->Width == 0 || header->Height == 0) return;
    const int width = int(header->Width);
    const int height = int(header->Height);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top-down, as the alpha plane
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    BlendSurface surface;
    surface.DC = CreateCompatibleDC(nullptr);
    if (surface.DC == nullptr) Fail<EPNGOutMemory>(EPngOutOfResourcesText);
    void* bits = nullptr;
    surface.Bitmap = CreateDIBSection(surface.DC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (surface.Bitmap == nullptr || bits == nullptr) Fail<EPNGOutMemory>(EPngOutOfResourcesText);
    surface.Bits = static_cast<uint8_t*>(bits);
    surface.Previous = SelectObject(surface.DC, surface.Bitmap);

    StretchBlt(surface.DC, 0, 0, width, height, dc, rect.Left, rect.Top, width, height, SRCCOPY);

    // A failure inside the blend leaves before the write-back: the
    // destination stays as it was.
    const unsigned bitCount = header->DibInfo.bmiHeader.biBitCount;
    if (bitCount == 24)
        BlendRgbRows(*header, surface.Bits);
    else if (bitCount == 8 && header->ColorType == ctGrayAlpha)
        BlendGrayAlphaRows(*header, surface.Bits);
    else if (bitCount == 1 || bitCount == 4 || bitCount == 8)
        BlendIndexedRows(*this, *header, surface.Bits);

    StretchBlt(dc, rect.Left, rect.Top, width, height, surface.DC, 0, 0, width, height, SRCCOPY);
}
