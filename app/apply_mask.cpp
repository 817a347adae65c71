/*
 * Joins a mask's grey levels to an image's colours row by row and writes the result as an RGBA
 * PNG. ApplyMask opens both pictures and compares their sizes first, so a pair that does not match
 * writes nothing. It sees the mask through TMaskPicture, whose BMP and PNG forms both reduce a row
 * to 8-bit grey, so the pixel loop does not depend on the mask's file type.
 */
#include "app/apply_mask.h"

#include <cstring>
#include <memory>
#include <vector>

#include "app/error_text.h"
#include "app/output_buffer.h"
#include "app/png_build.h"
#include "app/png_input.h"
#include "app/storage_colors.h"
#include "toolkit/graphics.h"

const char* const SMaskSizeDiffers =
    "The mask is %d × %d pixels and the image %d × %d; they must be of the same size.";
const char* const SMaskNotAPicture = "The mask is neither a BMP nor a PNG file.";

namespace {

// A mask file read, its grey levels given a row at a time.
class TMaskPicture {
public:
    virtual ~TMaskPicture() = default;
    virtual int Width() = 0;
    virtual int Height() = 0;
    // The grey of each pixel of row y (0 = top).
    virtual void GreyRow(int y, uint8_t* grey) = 0;
};

class TBmpMask : public TMaskPicture {
public:
    explicit TBmpMask(const std::string& fileName) {
        Bitmap_.LoadFromFile(fileName);
        // Whatever the file's depth, rows now have three bytes a pixel, as GreyRow hands them on.
        Bitmap_.SetPixelFormat(pf24bit);
    }
    int Width() override { return Bitmap_.Width(); }
    int Height() override { return Bitmap_.Height(); }
    void GreyRow(int y, uint8_t* grey) override {
        GreyOfColorRow(static_cast<const uint8_t*>(Bitmap_.ScanLine(y)), Width(), grey);
    }

private:
    TBitmap Bitmap_;
};

class TPngMask : public TMaskPicture {
public:
    explicit TPngMask(const std::string& fileName) { LoadPngSamples(Png_, fileName); }
    int Width() override { return Png_.PixelWidth(); }
    int Height() override { return Png_.PixelHeight(); }
    void GreyRow(int y, uint8_t* grey) override {
        // The buffer is kept between calls, so rows after the first find it at the right size.
        Colors_.resize(size_t(Width()) * 3);
        StorageColorRow(Png_, y, Colors_.data());
        GreyOfColorRow(Colors_.data(), Width(), grey);
    }

private:
    TPNGObject Png_;
    std::vector<uint8_t> Colors_;
};

std::unique_ptr<TMaskPicture> ReadMask(const std::string& fileName) {
    // Zeroed, so a file shorter than eight bytes cannot match the PNG signature, which holds no
    // zero.
    uint8_t start[8] = {};
    {
        // The inner block closes this stream before the mask class opens the file again by name.
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        file.Read(start, sizeof start);
    }
    const uint8_t pngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (std::memcmp(start, pngSignature, 8) == 0) return std::make_unique<TPngMask>(fileName);
    if (start[0] == 'B' && start[1] == 'M') return std::make_unique<TBmpMask>(fileName);
    throw EInvalidGraphic(SMaskNotAPicture);
}

}  // namespace

void ApplyMask(const std::string& maskFile, const std::string& imageFile, const std::string& output,
               const TMaskLevels& levels) {
    std::unique_ptr<TMaskPicture> mask = ForFile(maskFile, [&] { return ReadMask(maskFile); });
    TPNGObject image;
    const uint32_t gamma = ForFile(imageFile, [&] { return LoadPngSamples(image, imageFile); });
    const int width = image.PixelWidth(), height = image.PixelHeight();
    if (mask->Width() != width || mask->Height() != height)
        throw EFileFailure(maskFile, Format(SMaskSizeDiffers, mask->Width(), mask->Height(), width, height));

    TPNGObject result;
    MakeEmptyPng(result, uint32_t(width), uint32_t(height), 6, gamma);
    std::vector<uint8_t> grey(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        StorageColorRow(image, y, result.PixelRow(y));
        mask->GreyRow(y, grey.data());
        uint8_t* alpha = result.AlphaRow(y);
        // The table already holds threshold and inversion: with --threshold 128 --invert, grey 200
        // becomes 255 and then 0.
        for (int x = 0; x < width; ++x) alpha[x] = levels.Of[grey[x]];
    }
    // The result now holds its own colours and alpha, so both sources can go before the output is
    // encoded.
    image.RemoveAllChunks();
    mask.reset();
    ForFile(output, [&] { SaveBatchFile(output, [&](TStream* stream) { result.WriteToStream(stream); }); });
}
