// Reading an image into its raw rows with libpng (no transformation).
#include <csetjmp>

#include "bench/libpng_io.h"
#include "bench/raw_image.h"

namespace {

// The libpng calls. Objects with destructors all live outside, since an
// error leaves this function by longjmp.
bool ReadRows(LibpngSource& source, RawImage& image, std::vector<png_bytep>& rows,
              const char*& message) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, LibpngIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        message = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        message = "libpng failed to read the file";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, LibpngRead);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.bitDepth = png_get_bit_depth(png, info);
    image.colorType = png_get_color_type(png, info);
    image.interlace = png_get_interlace_type(png, info);
    if (image.interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.rowBytes = png_get_rowbytes(png, info);

    png_colorp palette;
    int entries;
    if (png_get_PLTE(png, info, &palette, &entries) != 0)
        for (int i = 0; i < entries; ++i) {
            image.palette.push_back(palette[i].red);
            image.palette.push_back(palette[i].green);
            image.palette.push_back(palette[i].blue);
        }
    png_bytep alpha;
    int alphaCount;
    png_color_16p key;
    if (png_get_tRNS(png, info, &alpha, &alphaCount, &key) != 0) {
        if (image.colorType == PNG_COLOR_TYPE_PALETTE) {
            image.paletteAlpha.assign(alpha, alpha + alphaCount);
        } else {
            image.hasKeyColor = true;
            image.keyGray = key->gray;
            image.keyRed = key->red;
            image.keyGreen = key->green;
            image.keyBlue = key->blue;
        }
    }

    image.pixels.assign(image.rowBytes * image.height, 0);
    rows.resize(image.height);
    for (uint32_t y = 0; y < image.height; ++y) rows[y] = image.pixels.data() + image.rowBytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool ReadRawImage(const uint8_t* data, size_t size, RawImage& image, std::string& error) {
    image = RawImage();
    LibpngSource source{data, size, 0};
    std::vector<png_bytep> rows;
    const char* message = nullptr;
    if (!ReadRows(source, image, rows, message)) {
        error = message;
        return false;
    }
    return true;
}

void KeepHighBytesOnly(RawImage& image) {
    if (image.bitDepth != 16) return;
    for (size_t i = 1; i < image.pixels.size(); i += 2) image.pixels[i] = 0;
}
