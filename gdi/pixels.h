// Pixel memory in the DIB layouts, seen as rows of raw pixel values.
// Private to the gdi library.
//
// A raw value is what a pixel holds in its own format: a colour-table index
// for 1, 4 and 8 bits (also the bit of a monochrome bitmap), and an RGB value
// 0x00RRGGBB for 16, 24 and 32 bits (16-bit 5-5-5 pixels are widened to 8 bits
// per channel). Raster operations combine raw values bit by bit.
#pragma once

#include <cstdint>
#include <vector>

namespace gdi {

// 0x00RRGGBB, the order of the bytes blue, green, red in memory.
typedef uint32_t Rgb;

inline Rgb RgbFromColorref(uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline uint32_t ColorrefFromRgb(Rgb c) { return RgbFromColorref(c); }  // the swap is symmetric

// Index of the entry closest to colour (smallest squared distance, first on ties).
int NearestIndex(const Rgb* table, int count, Rgb colour);

struct PixelView {
    int width = 0;
    int height = 0;
    int bitCount = 0;  // 1, 4, 8, 16, 24 or 32
    int64_t stride = 0;
    bool topDown = false;
    uint8_t* bits = nullptr;
    const Rgb* table = nullptr;  // colour table for bit counts up to 8
    int tableSize = 0;           // indices at or past it read as black
    // A monochrome device bitmap: transfers to and from colour surfaces go
    // through the device contexts' background and text colours.
    bool monochrome = false;

    bool Indexed() const { return bitCount <= 8; }
    uint32_t RawMask() const { return bitCount <= 8 ? (1u << bitCount) - 1 : 0xFFFFFFu; }
    // Row y counted from the top of the image.
    uint8_t* Row(int y) const { return bits + (topDown ? int64_t(y) : int64_t(height) - 1 - y) * stride; }
    Rgb ColourOfIndex(uint32_t index) const { return int(index) < tableSize ? table[index] : 0; }
};

// Bytes per row of a DIB: bit count × width rounded up to 4 bytes, in 64 bits.
inline int64_t DibStride(int64_t width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

// Reads the raw values of the pixels at columns xs[0..n) of row y.
void GatherRow(const PixelView& view, int y, const int* xs, int n, uint32_t* out);
// Writes n raw values into row y from column x0 on.
void WriteRun(const PixelView& view, int y, int x0, int n, const uint32_t* values);

// The colour tables GetDIBits gives when it has to choose one: black and white
// for 1 bit, the 16 VGA colours for 4 bits, a fixed 256-colour palette for 8.
const std::vector<Rgb>& StandardTable(int bitCount);

}  // namespace gdi
