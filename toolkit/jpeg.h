// JPEG pictures, decoded and encoded through libjpeg. Registered with the
// picture framework as "jpg" and "jpeg" ("JPEG Image File").
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/graphics.h"

// A JPEG picture: the compressed data, and the image it decodes to as a
// 24-bit bitmap. Loading decodes at once, so a broken file fails at load
// with EInvalidGraphic; saving writes the compressed data as it was loaded.
class TJPEGImage : public TGraphic {
public:
    TOOLKIT_CLASS_NAME(TJPEGImage)
    static const TGraphicClassInfo ClassInfo;
    TGraphicClass GraphicClass() const override { return &ClassInfo; }

    TJPEGImage();
    ~TJPEGImage() override;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // From another JPEG image (its data), or from a bitmap (compressed at
    // CompressionQuality).
    void Assign(TPersistent* source) override;
    // Into a bitmap: the decoded image.
    void AssignTo(TPersistent* dest) override;

    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool GetEmpty() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    // A JPEG image is not resized: both raise EInvalidGraphic.
    void SetWidth(int width) override;
    void SetHeight(int height) override;

    // Reads the rest of the stream as one JPEG file.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void LoadFromClipboardFormat(uint16_t format, HANDLE data, HPALETTE palette) override;
    void SaveToClipboardFormat(uint16_t& format, HANDLE& data, HPALETTE& palette) override;

    // The decoded image (24 bits per pixel); empty for an empty picture.
    TBitmap* Bitmap() { return Bitmap_; }
    const std::vector<uint8_t>& Data() const { return Data_; }

    // 1 to 100, used when a bitmap is assigned.
    int CompressionQuality = 90;

private:
    std::vector<uint8_t> Data_;
    TBitmap* Bitmap_;
    void SetData(std::vector<uint8_t> data);
};

// The JPEG data decoded into the bitmap (24 bits per pixel, the image's
// size). Broken or unsupported data raises EInvalidGraphic.
void DecodeJpeg(const uint8_t* data, size_t size, TBitmap* bitmap);
// The bitmap compressed as a baseline JPEG file of the quality (1 to 100).
std::vector<uint8_t> EncodeJpeg(TBitmap* bitmap, int quality);

extern const char* const SJPEGError;       // "JPEG error: %s"
extern const char* const SJPEGTooLarge;    // the image would need too much memory
extern const char* const SChangeJPGSize;   // "Cannot change the size of a JPEG image"
