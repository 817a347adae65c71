// Reading a BITMAPINFO.
#include "gdi/dibinfo.h"

#include <cstring>
#include <cstdlib>

#include "gdi/objects.h"

namespace gdi {

PixelView DibFormat::View(const void* bits) const {
    PixelView v;
    v.width = width;
    v.height = height;
    v.bitCount = bitCount;
    v.stride = stride;
    v.topDown = topDown;
    v.bits = static_cast<uint8_t*>(const_cast<void*>(bits));
    v.table = table.data();
    v.tableSize = int(table.size());
    return v;
}

bool ParseDibInfo(const BITMAPINFO* info, DibFormat& format) {
    if (!info) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biPlanes != 1) return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    format.width = h.biWidth;
    format.height = std::abs(h.biHeight);
    format.topDown = h.biHeight < 0;
    format.bitCount = h.biBitCount;
    format.stride = DibStride(format.width, format.bitCount);
    if (format.stride * format.height > MaxBitmapBytes) return false;
    format.table.clear();
    if (format.bitCount <= 8) {
        const uint32_t capacity = 1u << format.bitCount;
        const uint32_t count = (h.biClrUsed != 0 && h.biClrUsed < capacity) ? h.biClrUsed : capacity;
        // The table follows the header, whose size biSize gives.
        const auto* colours = reinterpret_cast<const uint8_t*>(info) + h.biSize;
        format.table.resize(count);
        Rgb* table = format.table.data();
        for (uint32_t i = 0; i < count; ++i) {
            // Blue, green, red, reserved: on a little-endian machine the
            // entry read as one word, without its top byte (a loop the
            // compiler turns into vector code).
            uint32_t quad;
            std::memcpy(&quad, colours + 4 * i, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            quad = __builtin_bswap32(quad);
#endif
            table[i] = quad & 0xFFFFFFu;
        }
    }
    return true;
}

}  // namespace gdi
