// Colours, graphics, canvases, bitmaps and pictures with their file-format
// registry. Drawing goes through the software GDI in gdi/.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gdi/wingdi.h"
#include "toolkit/classes.h"

// ---------------------------------------------------------------- colours
// A TColor is 0x00BBGGRR (red in the low byte), or a reference to a system
// colour: 0x80000000 | the system colour index.
typedef int32_t TColor;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clSystemColor = int32_t(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// Turns a system-colour reference into the RGB value it stands for
// (fixed values of this toolkit); plain RGB values come back unchanged.
int32_t ColorToRGB(TColor color);

// ---------------------------------------------------------------- graphics
class TGraphic;
class TCanvas;

// A class reference for graphics: what the picture registry stores.
struct TGraphicClassInfo {
    const char* Name;
    TGraphic* (*Create)();
    const TGraphicClassInfo* Parent;
    bool InheritsFrom(const TGraphicClassInfo* other) const;
};
typedef const TGraphicClassInfo* TGraphicClass;

// Clipboard formats
constexpr uint16_t CF_BITMAP = 2;
constexpr uint16_t CF_PALETTE = 9;

// The base of every graphic: bitmaps, PNG images, JPEG images.
class TGraphic : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TGraphic)
    ~TGraphic() override = default;

    virtual TGraphicClass GraphicClass() const = 0;

    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    virtual bool GetEmpty() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual HPALETTE GetPalette() { return nullptr; }
    virtual void SetPalette(HPALETTE) {}
    virtual bool GetTransparent() const { return Transparent_; }
    virtual void SetTransparent(bool value) { Transparent_ = value; }

    // Opens the file for reading (other writers denied) and loads from it.
    virtual void LoadFromFile(const std::string& fileName);
    // Writes through a temporary file that replaces fileName once complete.
    virtual void SaveToFile(const std::string& fileName);
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;
    virtual void LoadFromClipboardFormat(uint16_t format, HANDLE data, HPALETTE palette) = 0;
    virtual void SaveToClipboardFormat(uint16_t& format, HANDLE& data, HPALETTE& palette) = 0;

    bool Empty() const { return GetEmpty(); }
    int Width() const { return GetWidth(); }
    int Height() const { return GetHeight(); }

    std::function<void(TGraphic*)> OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }

private:
    bool Transparent_ = false;
};

// ---------------------------------------------------------------- canvas
// A drawing surface over a device context: a bitmap's, or a window's.
class TCanvas : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TCanvas)
    TCanvas() = default;
    explicit TCanvas(HDC dc) : Handle_(dc) {}

    HDC Handle() const { return Handle_; }
    void SetHandle(HDC dc) { Handle_ = dc; }

    // Draws the graphic at its own size with its top-left corner at (x, y);
    // an empty graphic is skipped, and so is one of a negative size or whose
    // far corner would lie beyond the range of int coordinates.
    void Draw(int x, int y, TGraphic* graphic);
    // Draws the graphic into the rectangle; an empty graphic is skipped.
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    // Copies a rectangle of another canvas into a rectangle of this one with
    // CopyMode (a stretching block transfer).
    void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);
    // Fills a rectangle with BrushColor.
    void FillRect(const TRect& rect);
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    // The area that drawing may reach: the bitmap's or the window's client area.
    TRect ClipRect() const { return ClipRect_; }
    void SetClipRect(const TRect& rect) { ClipRect_ = rect; }

    DWORD CopyMode = SRCCOPY;
    TColor BrushColor = clWhite;

    // Called after every drawing operation (a window repaints its surface).
    std::function<void(TCanvas*)> OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }

private:
    HDC Handle_ = nullptr;
    TRect ClipRect_;
};

// ---------------------------------------------------------------- bitmap
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// A bitmap: a GDI bitmap of one pixel format with its canvas. The image is
// a DIB section for pf1bit to pf32bit (rows bottom-up, padded to 4 bytes;
// ScanLine hides the orientation), a device bitmap for pfDevice. A new or
// enlarged area is white. BMP files are read and written.
class TBitmap : public TGraphic {
public:
    TOOLKIT_CLASS_NAME(TBitmap)
    static const TGraphicClassInfo ClassInfo;
    TGraphicClass GraphicClass() const override { return &ClassInfo; }

    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void Assign(TPersistent* source) override;
    void AssignTo(TPersistent* dest) override;

    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool GetEmpty() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetSize(int width, int height);
    HPALETTE GetPalette() override;

    TPixelFormat PixelFormat() const;
    // Converts the image to the format; colour tables are kept where both
    // formats have one, otherwise a standard palette is used.
    void SetPixelFormat(TPixelFormat format);

    // The pixel bytes of row y counted from the top, in the pixel format's
    // layout. A pfDevice bitmap reads as 32 bits per pixel.
    void* ScanLine(int y);
    TCanvas* Canvas();

    // The GDI bitmap. SetHandle takes the handle over (the bitmap owns it from
    // then on) and releases the previous image; ReleaseHandle gives it away.
    HBITMAP Handle();
    void SetHandle(HBITMAP bitmap);
    HBITMAP ReleaseHandle();

    TColor TransparentColor() const;  // the given colour, or the bottom-left pixel's
    void SetTransparentColor(TColor color);

    // BMP: BITMAPFILEHEADER, BITMAPINFOHEADER, colour table, rows bottom-up
    // padded to 4 bytes.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    // Format CF_BITMAP; data is an HBITMAP that the receiver does not own.
    void LoadFromClipboardFormat(uint16_t format, HANDLE data, HPALETTE palette) override;
    // Fills format with CF_BITMAP and data with a new HBITMAP (a copy of the
    // image) and palette with a new palette or null; the caller owns both.
    void SaveToClipboardFormat(uint16_t& format, HANDLE& data, HPALETTE& palette) override;

private:
    struct Image;
    Image* Image_;
    TCanvas* Canvas_ = nullptr;
    TColor TransparentColor_ = clDefault;
    void FreeCanvas();
    // The memory DC that holds the image selected (made with the first
    // image or canvas); it stays the same DC for the bitmap's life.
    HDC ImageDc() const;
    // Makes handle (owned, may be null) the image, releasing the previous one.
    void SetImage(HBITMAP handle, TPixelFormat format, int width, int height);
};

// ---------------------------------------------------------------- picture
// Holds one graphic of any registered class; loads files by their extension.
class TPicture : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TPicture)
    TPicture() = default;
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TGraphic* Graphic() const { return Graphic_; }
    // Stores a copy of the graphic (null empties the picture).
    void SetGraphic(TGraphic* graphic);
    // The graphic as a bitmap; an empty picture or another class gets a new, empty TBitmap.
    TBitmap* Bitmap();

    // Picks the graphic class by the file's extension; raises EInvalidGraphic
    // for an unknown one.
    void LoadFromFile(const std::string& fileName);
    // Has the graphic save itself; an empty picture writes nothing.
    void SaveToFile(const std::string& fileName);
    void Assign(TPersistent* source) override;

    int Width() const { return Graphic_ ? Graphic_->Width() : 0; }
    int Height() const { return Graphic_ ? Graphic_->Height() : 0; }

    std::function<void(TPicture*)> OnChange;

    // The file-format registry. Extensions are given without the dot and
    // compared without regard to case.
    struct TFileFormat {
        std::string Extension;
        std::string Description;
        TGraphicClass GraphicClass;
    };
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   TGraphicClass graphicClass);
    static void UnregisterGraphicClass(TGraphicClass graphicClass);
    static TGraphicClass FindGraphicClass(const std::string& extension);
    // The class for the file name's extension; raises EInvalidGraphic for
    // an unknown one.
    static TGraphicClass FileGraphicClass(const std::string& fileName);
    static std::vector<TFileFormat> FileFormats();
    // "Description (*.ext)|*.ext" for every format of the class or of a class
    // derived from it, joined by "|"; more than one is preceded by an
    // "All (*.a;*.b)|*.a;*.b" entry.
    static std::string GraphicFilter(TGraphicClass graphicClass);
    // The extension of the first format of the class ("bmp").
    static std::string GraphicExtension(TGraphicClass graphicClass);

private:
    TGraphic* Graphic_ = nullptr;
    void Changed();
    void TakeGraphic(TGraphic* graphic);  // owns it from now on, frees the old one
};
