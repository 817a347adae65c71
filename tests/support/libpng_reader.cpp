/*
 * Decodes a PNG held in memory with libpng and spreads it into one 16-bit number per sample. Both
 * entry points call Read and differ only in its rgba8 flag, which selects the transformations.
 * libpng pulls its input through ReadFromMemory and reports failure through OnError, which jumps
 * back into Read, where the libpng structs are freed and false is returned.
 */
#include "support/libpng_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace pngtest {

namespace {

struct MemoryReader {
    const std::vector<uint8_t>* File;
    size_t Offset;
};

// libpng expects exactly count bytes or an error. png_error does not return, so the copy is not
// reached when too few bytes are left.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->Offset + count > reader->File->size()) png_error(png, "read past the end of the data");
    std::memcpy(out, reader->File->data() + reader->Offset, count);
    reader->Offset += count;
}

// libpng requires that an error handler not return. The message is stored first, in the string
// Read passed as the error pointer, because the jump abandons the calls in between.
void OnError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

// Passing a handler that does nothing keeps libpng from printing warnings to stderr, as its
// default one does.
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

namespace {

bool Read(const std::vector<uint8_t>& file, LibpngImage& image, std::string& error, bool rgba8) {
    image = LibpngImage();
    error.clear();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    if (!png) {
        error = "png_create_read_struct failed";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{&file, 0};
    std::vector<png_bytep> rows;
    std::vector<uint8_t> pixels;
    // A failure in the libpng calls below lands here with a nonzero result. The error text is
    // already set, and image may be partly filled, so callers must go by the returned false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);

    image.Width = png_get_image_width(png, info);
    image.Height = png_get_image_height(png, info);
    image.BitDepth = png_get_bit_depth(png, info);
    image.ColorType = png_get_color_type(png, info);
    image.Interlace = png_get_interlace_type(png, info);
    image.Channels = png_get_channels(png, info);
    image.HasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    // The palette is copied before the transformations are set, so it is kept even when the pixels
    // are expanded to RGBA.
    png_colorp palette = nullptr;
    int paletteSize = 0;
    if (png_get_PLTE(png, info, &palette, &paletteSize) & PNG_INFO_PLTE)
        for (int i = 0; i < paletteSize; ++i)
            image.Palette.push_back({palette[i].red, palette[i].green, palette[i].blue});

    if (rgba8) {
        png_set_expand(png);  // palette to RGB, sub-byte grey to 8 bits, tRNS to alpha
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        // Adds an opaque alpha only to rows that have none after the expansion, so alpha made from
        // tRNS is kept.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    } else if (image.BitDepth < 8) {
        // Sub-byte samples one to a byte, values unchanged; 16-bit samples
        // stay big-endian.
        png_set_packing(png);
    }
    png_set_interlace_handling(png);
    // Applies the transformations requested above; the channel count and row size read afterwards
    // describe the output rows, while BitDepth and ColorType stay the file's.
    png_read_update_info(png, info);
    if (rgba8) image.Channels = png_get_channels(png, info);
    const int sampleBits = rgba8 ? 8 : image.BitDepth;

    const size_t rowBytes = png_get_rowbytes(png, info);
    pixels.resize(rowBytes * image.Height);
    rows.resize(image.Height);
    for (uint32_t y = 0; y < image.Height; ++y) rows[y] = pixels.data() + y * rowBytes;
    // For an interlaced image libpng goes over these same rows once per pass, so the whole image
    // must be in memory.
    png_read_image(png, rows.data());
    // Reads on to IEND, so damage after the image data also fails the read.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    const size_t samplesPerRow = size_t(image.Width) * image.Channels;
    image.Samples.resize(samplesPerRow * image.Height);
    for (uint32_t y = 0; y < image.Height; ++y) {
        const uint8_t* row = pixels.data() + y * rowBytes;
        uint16_t* out = image.Samples.data() + y * samplesPerRow;
        // A 16-bit sample is joined from two bytes, high one first: 0x12, 0x34 gives 0x1234.
        // Otherwise each sample already has its own byte.
        for (size_t i = 0; i < samplesPerRow; ++i)
            out[i] = sampleBits == 16 ? uint16_t(row[2 * i] << 8 | row[2 * i + 1]) : row[i];
    }
    return true;
}

}  // namespace

bool ReadWithLibpng(const std::vector<uint8_t>& file, LibpngImage& image, std::string& error) {
    return Read(file, image, error, false);
}

bool ReadRgba8WithLibpng(const std::vector<uint8_t>& file, LibpngImage& image, std::string& error) {
    return Read(file, image, error, true);
}

}  // namespace pngtest
