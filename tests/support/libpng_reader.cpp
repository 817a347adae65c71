#include "support/libpng_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace testsupport {

namespace {

struct Source {
    const uint8_t* Data;
    size_t Size;
    size_t At;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (count > source->Size - source->At) png_error(png, "read past the end of the data");
    std::memcpy(out, source->Data + source->At, count);
    source->At += count;
}

void OnError(png_structp png, png_const_charp message) {
    static_cast<LibpngImage*>(png_get_error_ptr(png))->Error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
    static_cast<LibpngImage*>(png_get_error_ptr(png))->Warnings.push_back(message);
}

void ReadTransparency(png_structp png, png_infop info, LibpngImage& image) {
    png_bytep alpha;
    int alphaCount;
    png_color_16p key;
    if (!(png_get_tRNS(png, info, &alpha, &alphaCount, &key) & PNG_INFO_tRNS)) return;
    if (image.ColorType == PNG_COLOR_TYPE_PALETTE) {
        image.PaletteAlpha.assign(alpha, alpha + alphaCount);
    } else {
        image.HasKeyColor = true;
        image.KeyGray = key->gray;
        image.KeyRed = key->red;
        image.KeyGreen = key->green;
        image.KeyBlue = key->blue;
    }
}

// Only objects without destructors live in this frame, since libpng leaves
// it by longjmp on an error.
void Decode(Source& source, LibpngRows layout, LibpngImage& image, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &image, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_infop endInfo = info ? png_create_info_struct(png) : nullptr;
    if (endInfo == nullptr) {
        png_destroy_read_struct(&png, &info, nullptr);
        image.Error = "out of memory";
        return;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_read_info(png, info);
    image.Width = png_get_image_width(png, info);
    image.Height = png_get_image_height(png, info);
    image.BitDepth = png_get_bit_depth(png, info);
    image.ColorType = png_get_color_type(png, info);
    image.Interlace = png_get_interlace_type(png, info);
    image.Channels = png_get_channels(png, info);
    png_colorp palette;
    int entries;
    if (png_get_PLTE(png, info, &palette, &entries) & PNG_INFO_PLTE)
        for (int i = 0; i < entries; ++i)
            image.Palette.insert(image.Palette.end(), {palette[i].red, palette[i].green, palette[i].blue});
    ReadTransparency(png, info, image);

    if (layout == LibpngRows::Rgba8) {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.RowBytes = png_get_rowbytes(png, info);
    image.Pixels.assign(image.RowBytes * image.Height, 0);
    rows.resize(image.Height);
    for (uint32_t y = 0; y < image.Height; ++y) rows[y] = image.Pixels.data() + image.RowBytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, endInfo);
    image.Ok = true;
    png_destroy_read_struct(&png, &info, &endInfo);
}

}  // namespace

uint16_t LibpngImage::Sample(uint32_t x, uint32_t y, int c) const {
    const uint8_t* row = Row(y);
    const size_t i = size_t(x) * Channels + c;
    if (BitDepth == 16) return uint16_t(row[2 * i] << 8 | row[2 * i + 1]);
    const size_t bit = i * BitDepth;
    return uint16_t(row[bit / 8] >> (8 - BitDepth - bit % 8)) & ((1u << BitDepth) - 1);
}

std::vector<uint16_t> LibpngImage::RowSamples(uint32_t y) const {
    std::vector<uint16_t> samples;
    for (uint32_t x = 0; x < Width; ++x)
        for (int c = 0; c < Channels; ++c) samples.push_back(Sample(x, y, c));
    return samples;
}

LibpngImage ReadWithLibpng(const uint8_t* data, size_t size, LibpngRows rows) {
    LibpngImage image;
    Source source{data, size, 0};
    std::vector<png_bytep> rowPointers;
    Decode(source, rows, image, rowPointers);
    return image;
}

LibpngImage ReadWithLibpng(const std::vector<uint8_t>& file, LibpngRows rows) {
    return ReadWithLibpng(file.data(), file.size(), rows);
}

}  // namespace testsupport
