// Pixel formats of bitmaps: creating a bitmap of a format, converting an
// image between formats, copying one.
#include <algorithm>
#include <cstring>

#include "toolkit/bitmap_image.h"

namespace bitmap_detail {

namespace {

// Makes, converts and copies GDI bitmaps, with failures raised as exceptions and each new handle
// passing to the caller. MakeInfo builds the header and colour table that the DIB calls read
// through a cast, which works because Colors directly follows Header, as in BITMAPINFO.
// ConvertImage first settles on a colour table, has CreateFormatBitmap make the target and lets
// BitBlt map the pixels. DuplicateImage skips the mapping and copies pixel memory as it is.
struct InfoWithTable {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// The sign of height sets the row order: positive is bottom-up, negative top-down. Entries past
// 256 are dropped, which keeps the copy inside Colors.
InfoWithTable MakeInfo(int width, int height, int bitCount, const ColorTable& table) {
    InfoWithTable info{};
    info.Header.biSize = sizeof(BITMAPINFOHEADER);
    info.Header.biWidth = width;
    info.Header.biHeight = height;
    info.Header.biPlanes = 1;
    info.Header.biBitCount = WORD(bitCount);
    info.Header.biCompression = BI_RGB;
    info.Header.biClrUsed = DWORD(std::min<size_t>(table.size(), 256));
    std::copy_n(table.begin(), info.Header.biClrUsed, info.Colors);
    return info;
}

// The lowest byte is blue: 0x112233 gives blue 0x33, green 0x22, red 0x11.
RGBQUAD QuadOf(uint32_t rgb) { return RGBQUAD{BYTE(rgb), BYTE(rgb >> 8), BYTE(rgb >> 16), 0}; }

// The image's colours in ascending order when it has at most `limit` of them;
// an empty table otherwise.
ColorTable DistinctColours(HDC source, int width, int height, size_t limit) {
    // At 32 bits a row needs no padding, so the pixels fill a plain array of width × height
    // values.
    InfoWithTable info = MakeInfo(width, -height, 32, {});
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    ScopedMemoryDc probe(nullptr);
    if (GetDIBits(probe.Handle(), HBITMAP(GetCurrentObject(source)), 0, UINT(height), pixels.data(), info.Info(),
                  DIB_RGB_COLORS) != height)
        return {};
    std::vector<uint32_t> found;
    // No masked pixel can equal this value, so the first pixel is always looked up. After that,
    // runs of one colour skip the search.
    uint32_t previous = 0xFFFFFFFFu;
    for (uint32_t p : pixels) {
        p &= 0xFFFFFF;
        if (p == previous) continue;
        previous = p;
        auto at = std::lower_bound(found.begin(), found.end(), p);
        if (at != found.end() && *at == p) continue;
        // A new colour when the table is full ends the scan: with a limit of 16, the 17th distinct
        // colour gives an empty table.
        if (found.size() == limit) return {};
        found.insert(at, p);
    }
    ColorTable table;
    for (uint32_t c : found) table.push_back(QuadOf(c));
    return table;
}

}  // namespace

int BitCountOf(TPixelFormat format) {
    switch (format) {
    case pfDevice: return 32;
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
    }
}

TPixelFormat FormatOfBitCount(int bitCount) {
    switch (bitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    // pf15bit and pf16bit both have 16 bits, so a pf16bit bitmap comes back from its bit count as
    // pf15bit.
    case 16: return pf15bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfCustom;
    }
}

ColorTable StandardTable(int bitCount) {
    // The first call only supplies the number of entries; the second fills them in.
    ColorTable table(GdiStandardColorTable(UINT(bitCount), nullptr));
    GdiStandardColorTable(UINT(bitCount), table.data());
    return table;
}

ColorTable TableOf(HDC dc) {
    ColorTable table(256);
    table.resize(GetDIBColorTable(dc, 0, 256, table.data()));
    return table;
}

HBITMAP Require(HBITMAP bitmap) {
    if (!bitmap) throw EOutOfResources(SOutOfResources);
    return bitmap;
}

HBITMAP CreateFormatBitmap(TPixelFormat format, int width, int height, const ColorTable& table) {
    if (format == pfDevice) {
        // The screen's DC is used because a fresh memory DC would yield a monochrome bitmap. It is
        // released before Require can throw.
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        return Require(bitmap);
    }
    const int bitCount = BitCountOf(format);
    if (bitCount == 0) throw EInvalidGraphic("Invalid pixel format");
    const InfoWithTable info =
        MakeInfo(width, height, bitCount, bitCount <= 8 && table.empty() ? StandardTable(bitCount) : table);
    void* bits = nullptr;
    return Require(CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0));
}

HBITMAP ConvertImage(HDC source, int width, int height, TPixelFormat format) {
    const int bitCount = BitCountOf(format);
    ColorTable table;
    if (bitCount > 0 && bitCount <= 8) {
        // For pf4bit the capacity is 16: a source table of 256 entries does not fit, so an image
        // using 5 colours gets a table of those 5, and one using 17 falls through to the standard
        // table.
        const size_t capacity = size_t(1) << bitCount;
        table = TableOf(source);
        if (table.empty() || table.size() > capacity) table = DistinctColours(source, width, height, capacity);
        if (table.empty()) table = StandardTable(bitCount);
    }
    // Declared before the DC so that it is destroyed after it: on an error the bitmap is
    // deselected before it is deleted.
    OwnedBitmap converted(CreateFormatBitmap(format, width, height, table));
    ScopedMemoryDc target(converted.Get());
    BitBlt(target.Handle(), 0, 0, width, height, source, 0, 0, SRCCOPY);
    return converted.Release();
}

HBITMAP DuplicateImage(HBITMAP bitmap) {
    // GetObject fills the whole structure for a DIB section but just the leading BITMAP for a
    // device bitmap, whose bmBits is null.
    DIBSECTION ds{};
    const int size = GetObjectA(bitmap, sizeof ds, &ds);
    if (size < int(sizeof(BITMAP))) throw EInvalidGraphic(SInvalidBitmap);  // not a bitmap
    const size_t bytes = size_t(ds.dsBm.bmWidthBytes) * size_t(ds.dsBm.bmHeight);
    if (!ds.dsBm.bmBits)  // a device bitmap: monochrome or the 32-bit colour format
        return Require(CreateBitmap(ds.dsBm.bmWidth, ds.dsBm.bmHeight, 1, ds.dsBm.bmBitsPixel,
                                    GdiBitmapMemory(bitmap)));
    ColorTable table;
    {
        ScopedMemoryDc dc(bitmap);
        table = TableOf(dc.Handle());
    }
    // biHeight keeps its sign, unlike bmHeight, so the copy has the same row order and the memcpy
    // below puts each row in its place.
    const InfoWithTable info = MakeInfo(ds.dsBm.bmWidth, ds.dsBmih.biHeight, ds.dsBm.bmBitsPixel, table);
    void* bits = nullptr;
    HBITMAP copy = Require(CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0));
    std::memcpy(bits, ds.dsBm.bmBits, bytes);
    return copy;
}

ScopedMemoryDc::ScopedMemoryDc(HBITMAP bitmap) : Dc_(CreateCompatibleDC(nullptr)), Old_(nullptr) {
    if (!Dc_) throw EOutOfResources(SOutOfResources);
    if (bitmap) Old_ = SelectObject(Dc_, bitmap);
}

ScopedMemoryDc::~ScopedMemoryDc() {
    // GDI does not delete a bitmap that is still selected, so the earlier one goes back in before
    // the DC goes.
    if (Old_) SelectObject(Dc_, Old_);
    DeleteDC(Dc_);
}

}  // namespace bitmap_detail
