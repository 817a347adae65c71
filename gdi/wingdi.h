// A software implementation of the part of the Win32 GDI that the image
// component and the toolkit draw with. Types, constants and pixel layouts are
// those of Windows: DIB rows are padded to 4 bytes, bottom-up unless the
// BITMAPINFOHEADER gives a negative height, 24-bit pixels are blue, green, red,
// 32-bit pixels blue, green, red, reserved, and 1/4/8-bit pixels are indices
// into the colour table with the leftmost pixel in the most significant bits.
//
// Device-dependent bitmaps (CreateCompatibleBitmap, CreateDIBitmap, the
// screen) have one fixed format: 32 bits per pixel, top-down, blue, green,
// red, reserved. Monochrome bitmaps (CreateBitmap with 1 plane, 1 bit) are
// 1 bit per pixel, top-down, rows padded to 2 bytes as on Windows.
//
// Threads: objects and device contexts may be made, used and freed on
// several threads at once as long as each one is used by one thread at a
// time (the handle registry and the block cache are locked).
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int BOOL;
typedef unsigned int UINT;
typedef DWORD COLORREF;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

struct GdiObject;             // a bitmap or a palette
struct GdiDeviceContext;      // a device context
typedef GdiObject* HGDIOBJ;
typedef GdiObject* HBITMAP;
typedef GdiObject* HPALETTE;
typedef GdiDeviceContext* HDC;
typedef void* HWND;
typedef void* HANDLE;

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];  // really as many entries as the bit count needs
};

struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;      // always positive, whatever the orientation
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;  // the pixel memory of a DIB section, null otherwise
};

// What GetObjectA gives for a DIB section when the buffer is this large:
// dsBmih keeps the height's sign (negative: rows top-down).
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];  // really palNumEntries entries
};

// Constants
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD CBM_INIT = 4;

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
inline constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
inline constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }

// Device contexts
HDC CreateCompatibleDC(HDC dc);  // null: compatible with the screen
BOOL DeleteDC(HDC dc);
HDC GetDC(HWND window);          // the screen, whatever the window
int ReleaseDC(HWND window, HDC dc);
// Selects a bitmap into a memory DC and returns the previous one (a new memory
// DC holds a stock 1×1 monochrome bitmap). Unlike Windows, one bitmap may be
// selected into several DCs at once.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Frees a bitmap or palette. Fails for a bitmap still selected into a DC;
// stock objects are left alone.
BOOL DeleteObject(HGDIOBJ object);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
HGDIOBJ GetCurrentObject(HDC dc);  // the selected bitmap

// Bitmaps
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
int GetObjectA(HGDIOBJ object, int size, void* buffer);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
// The colour table of the DIB section selected into the DC.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);

// Transfers. Scaling picks the nearest source pixel; a negative size mirrors.
// Whatever lies outside the source or destination bitmap is neither read nor
// written. Any raster operation that needs no brush is supported. A colour
// source drawn onto a monochrome bitmap gives 1 (white) where it equals the
// source DC's background colour; a monochrome source drawn onto colour gives
// the destination DC's background colour for 1 and its text colour for 0; a
// destination with a colour table gets each colour's nearest entry. The
// screen DC shows nothing drawn onto it and gives nothing to read.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop);
// The source rectangle's y counts from the top row of the DIB, whatever its
// orientation; colour-table pixels are read through the table in info.
int StretchDIBits(HDC dest, int x, int y, int width, int height, int srcX, int srcY,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop);
BOOL PatBlt(HDC dest, int x, int y, int width, int height, DWORD rop);
// Fills a rectangle of the selected bitmap with one colour (the solid brush case).
BOOL FillSolidRect(HDC dest, int left, int top, int right, int bottom, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// Palettes
HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// Kernel
int MulDiv(int number, int numerator, int denominator);

// Not Win32: counts of live objects, so that tests can see leaks of handles.
int GdiLiveObjectCount();
int GdiLiveDCCount();
// Not Win32: the pixel memory of any bitmap, laid out as GetObjectA describes
// it (device bitmaps top-down); null for an invalid handle.
void* GdiBitmapMemory(HBITMAP bitmap);
// Not Win32: the colour table that GetDIBits picks for a bit count of 1, 4 or
// 8 when it cannot use the bitmap's own; returns the number of entries
// written (2, 16 or 256), 0 for other bit counts.
UINT GdiStandardColorTable(UINT bitCount, RGBQUAD* colors);
// Not Win32: zero-filled memory for large pixel planes kept beside a bitmap
// (bitmaps use the same memory). Large blocks freed are kept for reuse, as
// fresh pages are slow to touch. A block must be released with GdiFreeBlock.
void* GdiAllocateZeroed(size_t bytes);
void GdiFreeBlock(void* block);
// Not Win32: the bytes of the large blocks kept for reuse.
size_t GdiKeptBlockBytes();
