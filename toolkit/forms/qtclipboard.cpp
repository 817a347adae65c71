// The system clipboard behind the toolkit's clipboard: bitmaps travel as
// QImage, converted through 32-bit top-down DIBs.
#include <cstring>
#include <memory>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "toolkit/clipbrd.h"
#include "toolkit/forms/surface_p.h"

namespace {

// Describes 32-bit pixels whose rows are width * 4 bytes without padding.
BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height means the first row is the top one, as in a QImage; a positive one would
    // turn the picture upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

class TQtClipboardBackend : public TClipboardBackend {
public:
    // Copies the pixels into an image for the clipboard and leaves the bitmap to the caller. A
    // null, unreadable or empty bitmap returns early, and the clipboard keeps what it had.
    void PutBitmap(HBITMAP bitmap) override {
        BITMAP description = {};
        if (bitmap == nullptr || GetObjectA(bitmap, sizeof description, &description) == 0) return;
        int width = description.bmWidth;
        int height = description.bmHeight < 0 ? -description.bmHeight : description.bmHeight;
        if (width <= 0 || height <= 0) return;
        QImage image(width, height, QImage::Format_RGB32);
        if (image.isNull()) return;
        BITMAPINFO info = TopDown32(width, height);
        HDC dc = CreateCompatibleDC(nullptr);
        int lines = GetDIBits(dc, bitmap, 0, UINT(height), image.bits(), &info, DIB_RGB_COLORS);
        DeleteDC(dc);
        if (lines == 0) return;
        for (int y = 0; y < height; ++y) {
            auto* pixels = reinterpret_cast<uint32_t*>(image.scanLine(y));
            // GDI gives the fourth byte of such pixels no meaning, while Format_RGB32 expects it
            // to be 0xFF.
            for (int x = 0; x < width; ++x) pixels[x] |= 0xFF000000u;
        }
        QGuiApplication::clipboard()->setImage(image);
    }

    // Returns a new bitmap that this class keeps no hold of, or null when the clipboard has no
    // image or the bitmap can't be made.
    HBITMAP TakeBitmap() override {
        QImage image = QGuiApplication::clipboard()->image();
        if (image.isNull()) return nullptr;
        // Makes each pixel four bytes, which the row size below relies on: 3 pixels make 12 bytes.
        image = image.convertToFormat(QImage::Format_RGB32);
        BITMAPINFO info = TopDown32(image.width(), image.height());
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr || bits == nullptr) {
            if (bitmap) DeleteObject(bitmap);
            return nullptr;
        }
        size_t rowBytes = size_t(image.width()) * 4;
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(static_cast<uint8_t*>(bits) + rowBytes * size_t(y), image.constScanLine(y), rowBytes);
        return bitmap;
    }
};

}  // namespace

std::unique_ptr<TClipboardBackend> MakeQtClipboardBackend() { return std::make_unique<TQtClipboardBackend>(); }
