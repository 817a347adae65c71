// The PNG image component: TPNGObject, a graphic of the toolkit that reads
// and writes PNG streams (every colour type, bit depth and interlace method
// of the PNG standard), draws itself with alpha blending or a colour key,
// converts to and from bitmaps and the clipboard, and gives row and pixel
// access. Installed, it is the library pngimage (CMake: find_package(pngimage)
// and the target pngimage::pngimage; pkg-config: pngimage), and this header
// is included as "png/pngimage.h":
//
//     TPNGObject image;
//     image.LoadFromFile("in.png");        // one of the error kinds below on failure
//     std::cout << image.PixelWidth() << "x" << image.PixelHeight() << "\n";
//     uint8_t* alpha = image.AlphaRow(0);  // the top row's alpha; null without alpha
//     image.SaveToFile("out.png");
//
// Inside, an image is the ordered list of its chunks. The header chunk
// (TChunkIHDR), always first, owns the decoded pixels: a bottom-up DIB
// section with a 256-entry colour table and, for the colour types with
// alpha, a separate top-down alpha plane.
//
// Threads: separate objects may be used on separate threads at the same
// time; one object must never be used by two threads at once (reading,
// drawing and even pixel access change it).
//
// Errors are exceptions. The component raises sixteen kinds, declared
// below, each derived directly from the toolkit's Exception
// (toolkit/sysutils.h): catching one kind never catches another, catching
// Exception catches them all, and what() gives the text of png/pnglang.h.
//   EPNGInvalidFileHeader     the stream does not start with the PNG signature
//   EPNGIHDRNotFirst          the first chunk is not the header
//   EPngInvalidIHDR           a header too short, of an invalid colour type
//                             and bit depth, or a second header
//   EPNGSizeExceeds           an image beyond the limits below
//   EPNGUnknownCompression    a compression method other than 0
//   EPNGUnknownInterlace      an interlace method other than 0 and 1
//   EPNGUnknownCriticalChunk  a critical chunk the component does not know
//   EPNGInvalidPalette        a PLTE or tRNS chunk of an impossible size
//   EPngInvalidCRC            a chunk whose CRC does not match, or cut short
//   EPngUnexpectedEnd         the stream ends where the next chunk should start
//   EPNGMissingMultipleIDAT   the image data ends before the image does
//   EPNGZLIBError             zlib refuses the image data (or fails to deflate)
//   EPNGNoImageData           no IDAT chunk
//   EPNGHeaderNotPresent      an operation that needs the header, without one
//   EPNGOutMemory             memory or a bitmap could not be had
//   EPngError                 the rest: a chunk longer than MaxChunkLength, too
//                             many chunks or too much chunk data, a palette
//                             entry missing, a resize, a deflate level above 9
// The toolkit's own errors (EFOpenError, EReadError, ...) pass through as
// they are.
//
// Limits, checked before anything is allocated: width and height of at
// most 65,535 pixels, and image storage (bitmap plus alpha plane) of at most
// MaxImageStorageBytes (1 GiB), else EPNGSizeExceeds; chunks of at most
// MaxChunkLength bytes, at most MaxStoredChunks chunks and MaxStoredChunkBytes
// (64 MiB) of chunk data besides the image data, else EPngError; the text
// of one zTXt chunk inflates to at most MaxTextBytes (16 MiB).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gdi/wingdi.h"
#include "png/core/format.h"
#include "png/pnglang.h"
#include "toolkit/classes.h"
#include "toolkit/graphics.h"

class TPNGObject;
class TChunk;
class TChunkIHDR;
class TChunkIDAT;
struct TInflateContext;
struct TDeflateContext;
class TScanlineBatches;

// ================================================================ errors
// Sixteen error kinds, each derived directly from the toolkit's Exception:
// handling one kind never catches another.
#define PNG_ERROR_KIND(Name)                                                   \
    class Name : public Exception {                                            \
    public:                                                                    \
        explicit Name(std::string message) : Exception(std::move(message)) {} \
    }

PNG_ERROR_KIND(EPNGOutMemory);
PNG_ERROR_KIND(EPngError);
PNG_ERROR_KIND(EPngUnexpectedEnd);
PNG_ERROR_KIND(EPngInvalidCRC);
PNG_ERROR_KIND(EPngInvalidIHDR);
PNG_ERROR_KIND(EPNGMissingMultipleIDAT);
PNG_ERROR_KIND(EPNGZLIBError);
PNG_ERROR_KIND(EPNGInvalidPalette);
PNG_ERROR_KIND(EPNGInvalidFileHeader);
PNG_ERROR_KIND(EPNGIHDRNotFirst);
PNG_ERROR_KIND(EPNGSizeExceeds);
PNG_ERROR_KIND(EPNGUnknownCriticalChunk);
PNG_ERROR_KIND(EPNGUnknownCompression);
PNG_ERROR_KIND(EPNGUnknownInterlace);
PNG_ERROR_KIND(EPNGNoImageData);
PNG_ERROR_KIND(EPNGHeaderNotPresent);

#undef PNG_ERROR_KIND

// ================================================================ limits
// The largest image storage (bitmap plus alpha plane) an image may need;
// larger images are refused before anything is allocated.
constexpr uint64_t MaxImageStorageBytes = uint64_t(1) << 30;  // 1 GiB
// The largest chunk length the PNG standard allows.
constexpr uint32_t MaxChunkLength = 0x7FFFFFFF;
// The most chunks one image may hold (the header, the image data and every
// ancillary chunk kept; IDAT chunks after the first and cHRM chunks are
// skipped and do not count).
constexpr uint32_t MaxStoredChunks = 4096;
// The most bytes the chunks of one image may hold besides the image data:
// the data of every chunk kept, and the inflated text of zTXt chunks.
constexpr uint64_t MaxStoredChunkBytes = uint64_t(64) << 20;  // 64 MiB
// The longest inflated text of one zTXt chunk; longer text reads as text
// that does not inflate.
constexpr uint32_t MaxTextBytes = uint32_t(16) << 20;  // 16 MiB

// ================================================================ CRC, byte order
extern uint32_t CrcTable[256];
extern bool CrcTableReady;
void BuildCrcTable();
// Runs the PNG standard's CRC-32 register over count bytes (count <= 0: unchanged).
uint32_t UpdateCrc(uint32_t crc, const uint8_t* bytes, int32_t count);
uint32_t SwapBytes32(uint32_t value);
// Exchanges the two low bytes; the upper 16 bits of the argument are ignored.
uint32_t SwapBytes16(uint32_t value);

// ================================================================ chunk classes
// A class reference: what the chunk registry stores and what a copy of a
// whole image creates chunks from.
struct TChunkClassInfo {
    const char* Name;               // "TChunkIHDR"
    const TChunkClassInfo* Parent;  // null for TChunk
    TChunk* (*Create)(TPNGObject* owner);
    // The class name without its first six characters: "IHDR"; "" for TChunk.
    std::string TypeName() const;
    // The same, as characters inside Name (nothing is allocated).
    const char* TypeCode() const;
    bool InheritsFrom(const TChunkClassInfo* other) const;
};
typedef const TChunkClassInfo* TChunkClass;

// Declares the class reference of a chunk class and its constructor, which
// gives a new chunk the class's type; CHUNK_CLASS_DEFINE defines the reference.
#define CHUNK_CLASS_DECLARE(Class, ParentClass)                   \
public:                                                           \
    static const TChunkClassInfo ClassInfo;                       \
    TChunkClass ClassType() const override { return &ClassInfo; } \
    explicit Class(TPNGObject* owner) : ParentClass(owner) { InitChunkType(&ClassInfo); }

#define CHUNK_CLASS_DEFINE(Class, ParentClass)                                       \
    const TChunkClassInfo Class::ClassInfo = {                                       \
        #Class, &ParentClass::ClassInfo,                                             \
        [](TPNGObject* owner) -> TChunk* { return new Class(owner); }}

// ================================================================ lists
// A growable array of untyped pointers; it never frees what they point to.
class TPNGPointerList {
public:
    explicit TPNGPointerList(TPNGObject* owner);
    virtual ~TPNGPointerList();
    TPNGPointerList(const TPNGPointerList&) = delete;
    TPNGPointerList& operator=(const TPNGPointerList&) = delete;

    TPNGObject* ListOwner() const { return ListOwner_; }
    uint32_t ItemCount() const { return ItemCount_; }
    void SetItemCount(uint32_t count);
    void Append(void* item);
    void* ItemAt(int32_t index) const;
    void PutItemAt(int32_t index, void* item);
    // Removes the last entry holding the pointer and returns it; null when absent.
    virtual void* RemoveItem(void* item);

private:
    TPNGObject* ListOwner_;
    uint32_t ItemCount_ = 0;
    void** ItemStore = nullptr;
};

// The chunk list of an image.
class TPNGList : public TPNGPointerList {
public:
    using TPNGPointerList::TPNGPointerList;
    TChunk* ItemAt(int32_t index) const { return static_cast<TChunk*>(TPNGPointerList::ItemAt(index)); }
    // The first chunk whose class is the given class or derives from it.
    TChunk* FindByClass(TChunkClass chunkClass) const;
};

// ================================================================ registry
extern TPNGPointerList* ChunkRegistry;
void RegisterChunkClass(TChunkClass chunkClass);
void RegisterStandardChunks();
void ReleaseChunkRegistry();
// A new chunk of the class registered for the type (TChunk when none), with
// its ChunkType set to the four bytes given.
TChunk* CreateChunkForType(TPNGObject* owner, const uint8_t type[4]);

// True when the four type bytes, read as text up to the first zero byte,
// equal name exactly.
bool ChunkTypeIs(const uint8_t type[4], const char* name);

// ================================================================ TChunk
class TChunk {
public:
    static const TChunkClassInfo ClassInfo;
    virtual TChunkClass ClassType() const { return &ClassInfo; }
    std::string TypeName() const { return ClassType()->TypeName(); }

    explicit TChunk(TPNGObject* owner);
    virtual ~TChunk();
    TChunk(const TChunk&) = delete;
    TChunk& operator=(const TChunk&) = delete;

    // Copies the type and the payload of another chunk.
    virtual void CopyFrom(TChunk* source);
    // Reads the data and CRC of a chunk whose length and type were read by
    // the reading loop; the stream stands at its first data byte.
    virtual bool ReadBody(TStream* stream, const uint8_t type[4], int32_t length);
    // Writes the whole framed chunk.
    virtual bool WriteBody(TStream* stream);

    void ResizePayload(uint32_t size);
    bool WriteFramed(TStream* stream);
    // The first chunk of the owner's list, which must be the header.
    TChunkIHDR* OwnerHeader() const;

protected:
    // Gives the chunk the type its class stands for (when the class name ends
    // in a four-letter type).
    void InitChunkType(TChunkClass chunkClass);

public:
    uint8_t* Payload;      // PayloadSize bytes, and one spare byte
    uint32_t PayloadSize;
    TPNGObject* OwnerImage;
    uint8_t ChunkType[4];

private:
    size_t PayloadCapacity_ = 1;  // bytes of the Payload block
};

// ================================================================ IHDR and storage
// The BITMAPINFO of the image storage: header and a 256-entry colour table.
struct TDibInfo {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
static_assert(sizeof(TDibInfo) == 1064, "DibInfo is 1,064 bytes");

class TChunkIHDR : public TChunk {
    CHUNK_CLASS_DECLARE(TChunkIHDR, TChunk)
    ~TChunkIHDR() override;

    bool ReadBody(TStream* stream, const uint8_t type[4], int32_t length) override;
    bool WriteBody(TStream* stream) override;
    void CopyFrom(TChunk* source) override;

    // The object, with its colour table, is larger than what glibc's
    // per-thread cache hands out quickly: each thread keeps the memory of
    // the last header freed for the next one.
    static void* operator new(size_t bytes);
    static void operator delete(void* memory, size_t bytes);

    // (Re)creates the zeroed storage for the current header fields.
    void AllocateImage();
    void ReleaseImage();
    bool HasStorage() const { return ImageBits != nullptr; }
    const BITMAPINFO* BitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(&DibInfo); }
    // Image row y (0 = top) of the bottom-up bitmap.
    uint8_t* ImageRow(uint32_t y) const { return ImageBits + size_t(Height - 1 - y) * RowStride; }

    HBITMAP DibHandle = nullptr;
    HDC MemoryDC = nullptr;
    bool UsesColorTable = false;
    TDibInfo DibInfo = {};
    int32_t RowStride = 0;
    uint8_t* ImageBits = nullptr;
    uint8_t* AlphaPlane = nullptr;

    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 0;
    uint8_t ColorType = 0;
    uint8_t CompressionMethod = 0;
    uint8_t FilterMethod = 0;
    uint8_t InterlaceMethod = 0;
};

// ================================================================ IDAT
class TChunkIDAT : public TChunk {
    CHUNK_CLASS_DECLARE(TChunkIDAT, TChunk)
    ~TChunkIDAT() override;

    // Decodes the whole image from this and the following IDAT chunks.
    bool ReadBody(TStream* stream, const uint8_t type[4], int32_t length) override;
    // Encodes the whole image as a run of IDAT chunks.
    bool WriteBody(TStream* stream) override;

    // Undoes the filter of RowBuffers[CurrentRow] against the other buffer.
    void Unfilter();
    void DecodeSequential(TScanlineBatches& scanlines);
    void DecodeProgressive(TScanlineBatches& scanlines);
    void EncodeSequential(TStream* stream, TDeflateContext& context);
    void EncodeProgressive(TStream* stream, TDeflateContext& context);
    // A sample of the image data as written, to estimate how well it
    // deflates: up to `capacity` bytes from evenly spaced rows (see
    // encode_image.cpp). Returns its size.
    size_t SampleImageData(uint8_t* out, size_t capacity);
    // Computes the allowed candidates of RawRow and returns the filter type.
    uint8_t ChooseFilter();

    TChunkIHDR* ImageHeader = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ScanlineBytes = 0;
    int32_t PixelBytes = 0;
    // encoder
    uint8_t* FilterRows[5] = {};
    uint8_t* RawRow = nullptr;
    // decoder: the scanline being unfiltered and the previous one (borrowed
    // from the decoding run, null outside it)
    uint8_t* RowBuffers[2] = {};
    uint8_t CurrentRow = 0;
    int64_t ChunkDataEnd = 0;
};

// The Paeth predictor of the PNG standard.
uint8_t PaethPredictor(uint8_t left, uint8_t up, uint8_t upperLeft);

// ================================================================ other standard chunks
class TChunkIEND : public TChunk {
    CHUNK_CLASS_DECLARE(TChunkIEND, TChunk)
};

class TChunkPLTE : public TChunk {
    CHUNK_CLASS_DECLARE(TChunkPLTE, TChunk)
    bool ReadBody(TStream* stream, const uint8_t type[4], int32_t length) override;
    bool WriteBody(TStream* stream) override;
    void CopyFrom(TChunk* source) override;
    // Colour-table entry index as 0x00RRGGBB; EPngError past EntryCount.
    uint32_t EntryColor(uint8_t index) const;

    int32_t EntryCount = 0;
};

class TChunktRNS : public TChunk {
    CHUNK_CLASS_DECLARE(TChunktRNS, TChunk)
    bool ReadBody(TStream* stream, const uint8_t type[4], int32_t length) override;
    bool WriteBody(TStream* stream) override;
    void CopyFrom(TChunk* source) override;
    // The transparent colour as the image displays it.
    TColor KeyColor() const;
    void SetKeyColor(TColor color);

    bool IsColorKey = false;
    uint8_t EntryAlpha[256] = {};
    // The bit depth the grey or RGB key in EntryAlpha is given for: the
    // header's when the key was read or set (0: the header's as it is).
    uint8_t KeyBitDepth = 0;

private:
    uint8_t KeySampleDepth() const;
    void MatchKeyToWrittenSamples();
};

class TChunkgAMA : public TChunk {
public:
    static const TChunkClassInfo ClassInfo;
    TChunkClass ClassType() const override { return &ClassInfo; }
    // A new gAMA chunk holds the value 1.
    explicit TChunkgAMA(TPNGObject* owner) : TChunk(owner) {
        InitChunkType(&ClassInfo);
        SetGammaValue(1);
    }
    bool ReadBody(TStream* stream, const uint8_t type[4], int32_t length) override;
    void CopyFrom(TChunk* source) override;
    // The image gamma times 100,000.
    uint32_t GammaValue();
    void SetGammaValue(uint32_t value);
};

// base ^ exponent for bases 0 to 1 and positive exponents, in extended precision.
long double RaiseToPower(long double base, long double exponent);
// True when a gamma table maps every value to itself.
bool IsIdentityTable(const uint8_t table[256]);

class TChunktIME : public TChunk {
    CHUNK_CLASS_DECLARE(TChunktIME, TChunk)
    bool ReadBody(TStream* stream, const uint8_t type[4], int32_t length) override;
    bool WriteBody(TStream* stream) override;
    void CopyFrom(TChunk* source) override;

    uint16_t Year = 0;
    uint8_t Month = 0;
    uint8_t Day = 0;
    uint8_t Hour = 0;
    uint8_t Minute = 0;
    uint8_t Second = 0;
};

class TChunktEXt : public TChunk {
    CHUNK_CLASS_DECLARE(TChunktEXt, TChunk)
    bool ReadBody(TStream* stream, const uint8_t type[4], int32_t length) override;
    bool WriteBody(TStream* stream) override;
    void CopyFrom(TChunk* source) override;

    std::string Keyword;     // bytes, no character set
    std::string TextString;  // bytes, NUL included
};

class TChunkzTXt : public TChunktEXt {
    CHUNK_CLASS_DECLARE(TChunkzTXt, TChunktEXt)
    bool ReadBody(TStream* stream, const uint8_t type[4], int32_t length) override;
    bool WriteBody(TStream* stream) override;
};

// ================================================================ TPNGObject
enum TTransparencyKind : uint8_t { tkOpaque = 0, tkColorKey = 1, tkPerPixel = 2 };

// Filter-type bits of EncodeFilters.
constexpr uint8_t pfNone = 1 << 0;
constexpr uint8_t pfSub = 1 << 1;
constexpr uint8_t pfUp = 1 << 2;
constexpr uint8_t pfAverage = 1 << 3;
constexpr uint8_t pfPaeth = 1 << 4;

class TPNGObject : public TGraphic {
public:
    TOOLKIT_CLASS_NAME(TPNGObject)
    static const TGraphicClassInfo ClassInfo;
    TGraphicClass GraphicClass() const override { return &ClassInfo; }

    TPNGObject();
    ~TPNGObject() override;
    TPNGObject(const TPNGObject&) = delete;
    TPNGObject& operator=(const TPNGObject&) = delete;

    // ---- reading and writing
    // Replaces the whole content by the PNG read from the stream's position.
    void ReadFromStream(TStream* stream);
    void WriteToStream(TStream* stream);

    // ---- header and size
    bool HasHeader() const;
    // The header chunk; EPNGHeaderNotPresent when the first chunk is not one.
    TChunkIHDR* HeaderChunk() const;
    int32_t PixelWidth() const;
    int32_t PixelHeight() const;
    bool IsEmpty() const;
    bool IsTransparent() const;
    // Always fail with EPngError: an image is resized by assigning a bitmap.
    void SetPixelWidth(int32_t value);
    void SetPixelHeight(int32_t value);

    // ---- writer settings
    void SetMaxIdatBytes(uint32_t value);  // never below 65535
    void SetEncodeFilters(uint8_t value) { EncodeFilters = value; }
    void SetDeflateLevel(uint8_t value) { DeflateLevel = value; }
    void SetInterlaceOnWrite(uint8_t value) { InterlaceOnWrite = value; }

    void RemoveAllChunks();
    // Both gamma tables become the identity.
    void ResetGamma();
    // While reading: what is left of MaxStoredChunkBytes, and taking bytes
    // from it (EPngError when they are more than is left).
    uint64_t ChunkDataLeft() const { return ChunkDataLeft_; }
    void ChargeChunkData(uint64_t bytes);
    // Raises an error of the given kind with the message as it stands.
    template <class ErrorKind>
    [[noreturn]] void Fail(const std::string& message) const {
        throw ErrorKind(message);
    }
    // Scanline bytes of the full width and bytes per complete pixel; 0, 0
    // without a header.
    void RowGeometry(int32_t& scanlineBytes, int32_t& pixelBytes) const;

    // ---- drawing
    TTransparencyKind TransparencyKind() const;
    TColor TransparentColorValue() const;
    void RenderTo(TCanvas* canvas, const TRect& rect);
    void RenderBlended(HDC dc, const TRect& rect);

    // ---- conversion
    void CopyToBitmap(TPersistent* dest);
    void CopyFrom(TPersistent* source);
    void ImportBitmapHandle(HBITMAP bitmap, bool transparent, TColor key);
    void CopyFromPng(TPNGObject* source);
    void SaveClipboardData(uint16_t& format, HANDLE& data, HPALETTE& palette);
    void LoadClipboardData(uint16_t format, HANDLE data, HPALETTE palette);
    HPALETTE MakeGdiPalette();

    // ---- pixel access
    // Image row y (0 = top) of the colour storage, RowStride bytes.
    uint8_t* PixelRow(int32_t y) const;
    // Image row y of the alpha plane, width bytes; null without alpha.
    uint8_t* AlphaRow(int32_t y) const;
    virtual TColor PixelColor(int32_t x, int32_t y);
    virtual void SetPixelColor(int32_t x, int32_t y, TColor color);

    // ---- the graphic's operations
    void Assign(TPersistent* source) override { CopyFrom(source); }
    void AssignTo(TPersistent* dest) override { CopyToBitmap(dest); }
    void Draw(TCanvas* canvas, const TRect& rect) override { RenderTo(canvas, rect); }
    bool GetEmpty() const override { return IsEmpty(); }
    int GetWidth() const override { return PixelWidth(); }
    int GetHeight() const override { return PixelHeight(); }
    void SetWidth(int width) override { SetPixelWidth(width); }
    void SetHeight(int height) override { SetPixelHeight(height); }
    HPALETTE GetPalette() override { return MakeGdiPalette(); }
    bool GetTransparent() const override { return IsTransparent(); }
    void LoadFromStream(TStream* stream) override { ReadFromStream(stream); }
    void SaveToStream(TStream* stream) override { WriteToStream(stream); }
    void LoadFromClipboardFormat(uint16_t format, HANDLE data, HPALETTE palette) override {
        LoadClipboardData(format, data, palette);
    }
    void SaveToClipboardFormat(uint16_t& format, HANDLE& data, HPALETTE& palette) override {
        SaveClipboardData(format, data, palette);
    }

    // ---- fields
    uint8_t GammaLut[256];
    uint8_t InverseGammaLut[256];
    HPALETTE PaletteHandle = nullptr;
    uint8_t EncodeFilters = pfSub;
    uint8_t DeflateLevel = 7;
    uint32_t MaxIdatBytes = 65535;
    uint8_t InterlaceOnWrite = 0;
    TPNGList* ChunkList;

private:
    uint64_t ChunkDataLeft_ = MaxStoredChunkBytes;
};

// Draws a DIB leaving out the pixels of the key colour.
void RenderColorKeyed(HDC dc, const uint8_t* bits, const BITMAPINFO* info, COLORREF key,
                      const TRect& rect);
// Sets the header fields from a GDI bitmap, allocates the storage and
// converts the bitmap's pixels into it.
void FillHeaderFromBitmap(TChunkIHDR* header, HBITMAP bitmap, const BITMAP& description);
TColor ReadPackedPixel(TPNGObject* image, int32_t x, int32_t y);
void WritePackedPixel(TPNGObject* image, int32_t x, int32_t y, TColor color);
TColor ReadRgbPixel(TPNGObject* image, int32_t x, int32_t y);
void WriteRgbPixel(TPNGObject* image, int32_t x, int32_t y, TColor color);
