// Copying pixels between bitmaps and DIB memory: GetDIBits and SetDIBits.
// Both convert through colour tables only; the DC's colours play no part.
#include <algorithm>
#include <cstring>

#include "gdi/dibinfo.h"
#include "gdi/objects.h"
#include "gdi/transfer.h"

using namespace gdi;

namespace {

// The top image row of the block of `lines` scan lines from `start` on, in a
// bitmap `height` rows high; scan line 0 is the bottom row unless topDown.
int FirstImageRow(int height, int start, int lines, bool topDown) {
    return topDown ? start : height - start - lines;
}

// A view of `lines` rows of DIB memory in the given format.
PixelView BlockView(const DibFormat& format, const void* bits, int lines) {
    PixelView view = format.View(bits);
    view.height = lines;
    return view;
}

}  // namespace

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    GdiBitmap* source = AsBitmap(bitmap);
    if (!AsDC(dc) || !source || !info || usage != DIB_RGB_COLORS) return 0;
    BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER)) return 0;

    if (header.biBitCount == 0) {  // a query of the bitmap's format
        header.biWidth = source->width;
        header.biHeight = source->height;
        header.biPlanes = 1;
        header.biBitCount = WORD(source->bitCount);
        header.biCompression = BI_RGB;
        header.biSizeImage = DWORD(DibStride(source->width, source->bitCount) * source->height);
        return 1;
    }

    DibFormat format;
    if (!ParseDibInfo(info, format)) return 0;
    header.biSizeImage = DWORD(format.stride * format.height);
    if (format.bitCount <= 8) {
        // The bitmap's own table when it is a DIB section of this bit count,
        // otherwise the standard one; as many entries as the caller's table holds.
        std::vector<Rgb> table = (source->dibSection && source->bitCount == format.bitCount)
                                     ? source->table
                                     : StandardTable(format.bitCount);
        table.resize(format.table.size(), 0);
        format.table = table;
        auto* colours = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + header.biSize);
        for (size_t i = 0; i < table.size(); ++i)
            colours[i] = RGBQUAD{BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), 0};
    }
    if (!bits) return 1;

    if (int64_t(start) >= source->height) return 0;
    const int count = int(std::min<int64_t>({int64_t(lines), int64_t(source->height) - start, format.height}));
    if (count <= 0) return 0;
    const int width = std::min(format.width, source->width);
    const PixelView from = source->View(false);
    const PixelView to = BlockView(format, bits, count);
    Transfer(to, 0, 0, width, count, &from, 0, FirstImageRow(source->height, int(start), count, format.topDown),
             width, count, SRCCOPY, DcColours());
    return count;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
    GdiBitmap* target = AsBitmap(bitmap);
    DibFormat format;
    if (!target || target == StockBitmap() || !bits || usage != DIB_RGB_COLORS || !ParseDibInfo(info, format))
        return 0;
    if (int64_t(start) >= format.height) return 0;
    const int count = int(std::min<int64_t>(int64_t(lines), int64_t(format.height) - start));
    const int width = std::min(format.width, target->width);
    const PixelView from = BlockView(format, bits, count);
    const PixelView to = target->View(false);
    Transfer(to, 0, FirstImageRow(target->height, int(start), count, format.topDown), width, count, &from, 0, 0,
             width, count, SRCCOPY, DcColours());
    return count;
}
