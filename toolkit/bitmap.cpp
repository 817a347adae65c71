// TBitmap: size, pixel format, handle, canvas, rows, palette and copying.
#include <algorithm>
#include <cstring>

#include "toolkit/bitmap_image.h"

using namespace bitmap_detail;

const TGraphicClassInfo TBitmap::ClassInfo = {"TBitmap", []() -> TGraphic* { return new TBitmap; }, nullptr};

namespace {

// Bitmaps are a file format of pictures: "*.bmp".
struct RegisterBitmapFormat {
    // Runs during static initialisation, so "bmp" is known before main. It hands over only the
    // address of ClassInfo and needs a registry that already works at that point.
    RegisterBitmapFormat() { TPicture::RegisterFileFormat("bmp", "Bitmaps", &TBitmap::ClassInfo); }
} registerBitmapFormat;

const char* const SScanLineRange = "Scan line index out of range";

}  // namespace

TBitmap::TBitmap() : Image_(new Image) {}

// The order matters: the canvas draws on the DC, so it goes first. The image is then taken out of
// the DC, because GDI does not delete a bitmap that is still selected into one.
TBitmap::~TBitmap() {
    FreeCanvas();
    if (Image_->Dc) {
        SelectObject(Image_->Dc, Image_->DcStock);
        DeleteDC(Image_->Dc);
    }
    if (Image_->Handle) DeleteObject(Image_->Handle);
    if (Image_->Palette) DeleteObject(Image_->Palette);
    delete Image_;
}

void TBitmap::FreeCanvas() {
    delete Canvas_;
    Canvas_ = nullptr;
}

// Creates the memory DC on first need and keeps it for the bitmap's lifetime, so an image that is
// only passed around needs none. DcStock remembers what the new DC held at first; it is selected
// back whenever the image has to leave the DC.
HDC TBitmap::ImageDc() const {
    Image& image = *Image_;
    if (!image.Dc) {
        image.Dc = CreateCompatibleDC(nullptr);
        if (!image.Dc) throw EOutOfResources(SOutOfResources);
        image.DcStock = GetCurrentObject(image.Dc);
        if (image.Handle) SelectObject(image.Dc, image.Handle);
    }
    return image.Dc;
}

// The image stays selected into the bitmap's DC, so that nobody else can
// free it.
void TBitmap::SetImage(HBITMAP handle, TPixelFormat format, int width, int height) {
    Image& image = *Image_;
    // Selecting the new image, or the stock bitmap for none, comes before the old image is
    // deleted, since that one is still selected until then.
    if (handle) ImageDc();
    if (image.Dc) SelectObject(image.Dc, handle ? handle : image.DcStock);
    // The comparison keeps the image alive when the same handle is set again.
    if (image.Handle && image.Handle != handle) DeleteObject(image.Handle);
    // The palette was made from the old image's colour table; GetPalette builds a new one when
    // asked.
    if (image.Palette) DeleteObject(image.Palette);
    image.Palette = nullptr;
    image.Handle = handle;
    image.Format = format;
    image.Width = width;
    image.Height = height;
    image.Bits = nullptr;
    if (handle) {
        // For a device bitmap GetObject fills only the BITMAP part. The rest stays zero from the
        // initialiser, so bmBits is null there.
        DIBSECTION ds{};
        GetObjectA(handle, sizeof ds, &ds);
        image.Stride = ds.dsBm.bmWidthBytes;
        image.Bits = static_cast<uint8_t*>(GdiBitmapMemory(handle));
        // Device bitmaps are top-down; DIB sections say so by a negative height.
        image.TopDown = !ds.dsBm.bmBits || ds.dsBmih.biHeight < 0;
    }
    // The canvas survives a change of image, as the DC stays the same; only its clipping has to
    // follow the new size. Changed is left to the callers.
    if (Canvas_) Canvas_->SetClipRect(Rect(0, 0, width, height));
}

// ---------------------------------------------------------------- size

bool TBitmap::GetEmpty() const { return Image_->Width == 0 || Image_->Height == 0; }
int TBitmap::GetWidth() const { return Image_->Width; }
int TBitmap::GetHeight() const { return Image_->Height; }
// On a 0 x 0 bitmap SetWidth(10) only records 10 x 0, with no image. A following SetHeight(5) then
// creates the 10 x 5 image.
void TBitmap::SetWidth(int width) { SetSize(width, Image_->Height); }
void TBitmap::SetHeight(int height) { SetSize(Image_->Width, height); }

// The new image keeps the old pixels where both overlap and is white elsewhere.
void TBitmap::SetSize(int width, int height) {
    // Negative sizes count as 0.
    width = std::max(width, 0);
    height = std::max(height, 0);
    Image& image = *Image_;
    if (width == image.Width && height == image.Height) return;
    if (width == 0 || height == 0) {
        SetImage(nullptr, image.Format, width, height);
        Changed();
        return;
    }
    // The new image gets the old colour table, so that copied pixels keep their colours.
    const ColorTable table = image.Handle ? TableOf(ImageDc()) : ColorTable();
    OwnedBitmap resized(CreateFormatBitmap(image.Format, width, height, table));
    {
        // The inner scope ends this DC before SetImage selects the new bitmap into the image's own
        // DC; a bitmap can be selected into only one DC at a time.
        ScopedMemoryDc target(resized.Get());
        // White first, then the overlap over it: going from 4 x 3 to 6 x 2 copies 4 x 2 pixels and
        // leaves the two columns on the right white.
        FillSolidRect(target.Handle(), 0, 0, width, height, RGB(255, 255, 255));
        if (image.Handle)
            BitBlt(target.Handle(), 0, 0, std::min(width, image.Width), std::min(height, image.Height), ImageDc(), 0,
                   0, SRCCOPY);
    }
    SetImage(resized.Release(), image.Format, width, height);
    Changed();
}

// ---------------------------------------------------------------- format

TPixelFormat TBitmap::PixelFormat() const { return Image_->Format; }

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (BitCountOf(format) == 0) throw EInvalidGraphic("Invalid pixel format");
    Image& image = *Image_;
    if (format == image.Format) return;
    // Without an image there is nothing to convert; the format is kept for the image created
    // later.
    if (!image.Handle) {
        image.Format = format;
    } else {
        SetImage(ConvertImage(ImageDc(), image.Width, image.Height, format), format, image.Width, image.Height);
    }
    Changed();
}

// Row 0 is the top one whatever the order in memory. In a bottom-up image of height 10, row 0 lies
// at 9 strides from Bits. The pointer is good only until the image is replaced, and writing
// through it does not raise Changed.
void* TBitmap::ScanLine(int y) {
    const Image& image = *Image_;
    if (!image.Handle || y < 0 || y >= image.Height) throw EInvalidGraphic(SScanLineRange);
    return image.Bits + (image.TopDown ? y : image.Height - 1 - y) * image.Stride;
}

// Made on first use and owned by the bitmap, which deletes it in its destructor; so the captured
// this stays valid in OnChange. Drawing goes straight to the image through the shared DC.
TCanvas* TBitmap::Canvas() {
    if (!Canvas_) {
        Canvas_ = new TCanvas(ImageDc());
        Canvas_->SetClipRect(Rect(0, 0, Image_->Width, Image_->Height));
        Canvas_->OnChange = [this](TCanvas*) { Changed(); };
    }
    return Canvas_;
}

// ---------------------------------------------------------------- handle

HBITMAP TBitmap::Handle() { return Image_->Handle; }

// Takes the bitmap over. A DIB section keeps its format; a colour device
// bitmap makes the format pfDevice; a monochrome device bitmap becomes a
// 1-bit DIB section.
void TBitmap::SetHandle(HBITMAP bitmap) {
    // Setting the handle already held must do nothing, since taking it over again would end in
    // freeing it.
    if (bitmap == Image_->Handle) return;
    if (!bitmap) {
        SetImage(nullptr, Image_->Format, 0, 0);
        Changed();
        return;
    }
    DIBSECTION ds{};
    // A handle that is no bitmap is refused before ownership passes, so it stays with the caller.
    // From the next line on, an exception frees the bitmap.
    if (GetObjectA(bitmap, sizeof ds, &ds) < int(sizeof(BITMAP))) throw EInvalidGraphic(SInvalidBitmap);
    OwnedBitmap taken(bitmap);
    const int width = ds.dsBm.bmWidth, height = ds.dsBm.bmHeight;
    TPixelFormat format = pfDevice;
    // Only a DIB section reports an address for its pixels, which tells it from a device bitmap.
    if (ds.dsBm.bmBits) {
        format = FormatOfBitCount(ds.dsBm.bmBitsPixel);
    } else if (ds.dsBm.bmBitsPixel == 1) {
        HBITMAP converted;
        {
            ScopedMemoryDc source(bitmap);
            converted = ConvertImage(source.Handle(), width, height, pf1bit);
        }
        SetImage(converted, pf1bit, width, height);  // taken frees the monochrome original
        Changed();
        return;
    }
    SetImage(taken.Release(), format, width, height);
    Changed();
}

// Hands the image to the caller, who must delete it from now on. It is first taken out of the DC,
// and Handle is cleared so that SetImage finds nothing to delete. The bitmap ends up 0 x 0 with
// its format kept; without an image the result is null.
HBITMAP TBitmap::ReleaseHandle() {
    Image& image = *Image_;
    HBITMAP handle = image.Handle;
    if (image.Dc) SelectObject(image.Dc, image.DcStock);
    image.Handle = nullptr;
    SetImage(nullptr, image.Format, 0, 0);
    Changed();
    return handle;
}

// ---------------------------------------------------------------- colours

TColor TBitmap::TransparentColor() const {
    // With clDefault the colour is that of the bottom left pixel, (0, 15) in an image 16 high, and
    // is read anew at each call. An empty bitmap has no such pixel and returns clDefault itself.
    if (TransparentColor_ != clDefault || GetEmpty()) return TransparentColor_;
    return TColor(GetPixel(ImageDc(), 0, Image_->Height - 1) & 0xFFFFFF);
}

void TBitmap::SetTransparentColor(TColor color) {
    TransparentColor_ = color;
    Changed();
}

// A palette of the colour table for the formats that have one; the bitmap
// owns it.
HPALETTE TBitmap::GetPalette() {
    Image& image = *Image_;
    // No image, or more than 8 bits per pixel, means no colour table and so no palette.
    if (!image.Handle || BitCountOf(image.Format) > 8) return nullptr;
    // Kept until SetImage drops it, so repeated calls give the same handle.
    if (!image.Palette) {
        const ColorTable table = TableOf(ImageDc());
        std::vector<uint8_t> buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
        auto* logical = reinterpret_cast<LOGPALETTE*>(buffer.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = WORD(table.size());
        for (size_t i = 0; i < table.size(); ++i)
            logical->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
        image.Palette = CreatePalette(logical);
    }
    return image.Palette;
}

// ---------------------------------------------------------------- copying

// From another bitmap: a copy of its image, format and transparency. From
// anything else: the source's AssignTo.
void TBitmap::Assign(TPersistent* source) {
    // Assigning null empties the bitmap but keeps its pixel format.
    if (source == nullptr) {
        SetImage(nullptr, Image_->Format, 0, 0);
        Changed();
        return;
    }
    auto* other = dynamic_cast<TBitmap*>(source);
    if (!other) {
        TGraphic::Assign(source);
        return;
    }
    if (other == this) return;
    const Image& from = *other->Image_;
    // The copy is made before SetImage gives up the current image. A source without an image
    // passes on just its format and size.
    HBITMAP copy = from.Handle ? DuplicateImage(from.Handle) : nullptr;
    SetImage(copy, from.Format, from.Width, from.Height);
    // Copies the stored value, not the result of TransparentColor(), so clDefault stays a default
    // and keeps following the image's corner pixel.
    TransparentColor_ = other->TransparentColor_;
    SetTransparent(other->GetTransparent());
    Changed();
}

// A bitmap as destination takes its own kind directly in Assign, so the two methods do not call
// each other in a circle. Other destinations are left to the base class.
void TBitmap::AssignTo(TPersistent* dest) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        bitmap->Assign(this);
        return;
    }
    TGraphic::AssignTo(dest);
}
