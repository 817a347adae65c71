/*
 * Gives tests expected pixels, from libpng and from known patterns, to hold against what the
 * component draws. DecodeRgba8 turns a file's bytes into 8-bit RGBA through libpng's callbacks,
 * while the bitmap makers fill 24-bit bitmaps that BitmapPixel and CanvasPixels can read back.
 * GdiBalanceTest compares the counts of live GDI objects before and after a test.
 */
#include "support/render_oracle.h"

#include <dirent.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>

namespace rendertest {

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << int(c.R) << "," << int(c.G) << "," << int(c.B) << ")";
}

// Adding 255 before the shift makes the ends exact: alpha 255 gives src and alpha 0 gives dst. In
// between, 200 over 100 at alpha 128 is (25600 + 12700 + 255) >> 8 = 150.
Rgb Blend(Rgb src, Rgb dst, uint8_t alpha) {
    auto channel = [alpha](unsigned s, unsigned d) {
        return uint8_t((s * alpha + d * (255u - alpha) + 255u) >> 8);
    };
    return {channel(src.R, dst.R), channel(src.G, dst.G), channel(src.B, dst.B)};
}

namespace {

// Borrows the file's bytes, which must outlive the decoding; Offset is the next byte to read.
struct ByteSource {
    const Bytes* Data;
    size_t Offset;
};

void ReadFromBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<ByteSource*>(png_get_io_ptr(png));
    if (source->Offset + count > source->Data->size()) png_error(png, "read past the end");
    std::memcpy(out, source->Data->data() + source->Offset, count);
    source->Offset += count;
}

// libpng requires that an error handler does not return. The message is stored first, then the
// jump lands at the setjmp in DecodeRgba8.
void ErrorToException(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace

bool DecodeRgba8(const Bytes& file, Rgba8Image& image, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, ErrorToException, IgnoreWarning);
    png_infop info = png_create_info_struct(png);
    ByteSource source{&file, 0};
    // Created before setjmp, because a longjmp must not bypass the destructor of a vector made
    // after it.
    std::vector<png_bytep> rows;
    // The direct call gives 0; a libpng error comes back here with 1, and image may then be partly
    // filled.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadFromBytes);
    png_read_info(png, info);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Makes the transformations above take effect, after which a row is Width * 4 bytes.
    png_read_update_info(png, info);

    image.Width = int(png_get_image_width(png, info));
    image.Height = int(png_get_image_height(png, info));
    image.Pixels.assign(size_t(image.Width) * image.Height * 4, 0);
    rows.resize(size_t(image.Height));
    // The pointers lead into Pixels, which must therefore keep its size until png_read_image is
    // done.
    for (int y = 0; y < image.Height; ++y) rows[y] = &image.Pixels[size_t(y) * image.Width * 4];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// A file that cannot be opened gives empty bytes.
Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SuitePath(const std::string& name) { return std::string(PNGSUITE_DIR) + "/" + name; }

std::vector<std::string> ValidSuiteFiles() {
    std::vector<std::string> names;
    if (DIR* dir = opendir(PNGSUITE_DIR)) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && name[0] != 'x')
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ReadPng(TPNGObject& png, const Bytes& bytes) {
    TMemoryStream stream;
    pngtest::FillStream(stream, bytes);
    png.ReadFromStream(&stream);
}

Bytes PaletteBody(const std::vector<Rgb>& colors) {
    Bytes body;
    for (const Rgb& c : colors) body.insert(body.end(), {c.R, c.G, c.B});
    return body;
}

// The casts keep the low 8 bits: at (10, 2) red is 395 - 256 = 139, green 163 and blue 151. Red
// and green weigh x and y differently, so swapped axes show.
Rgb PatternAt(int x, int y) {
    return {uint8_t(x * 37 + y * 11 + 3), uint8_t(y * 53 + x * 5 + 7), uint8_t(x * y * 3 + 91)};
}

namespace {

std::unique_ptr<TBitmap> Bitmap24(int width, int height) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    return bitmap;
}

}  // namespace

std::unique_ptr<TBitmap> PatternBitmap(int width, int height) {
    auto bitmap = Bitmap24(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const Rgb c = PatternAt(x, y);
            // 24-bit rows hold blue, green and red in that order.
            row[3 * x] = c.B;
            row[3 * x + 1] = c.G;
            row[3 * x + 2] = c.R;
        }
    }
    return bitmap;
}

std::unique_ptr<TBitmap> SolidBitmap(int width, int height, Rgb color) {
    auto bitmap = Bitmap24(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            row[3 * x] = color.B;
            row[3 * x + 1] = color.G;
            row[3 * x + 2] = color.R;
        }
    }
    return bitmap;
}

Rgb BitmapPixel(TBitmap& bitmap, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
    return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
}

// Goes row by row, so pixel (x, y) lands at index y * Width + x.
std::vector<Rgb> CanvasPixels(TBitmap& bitmap) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(RgbOf(bitmap.Canvas()->Pixel(x, y)));
    return pixels;
}

void GdiBalanceTest::SetUp() {
    // The starting counts are kept, so objects that were alive before the test do not count as
    // leaks.
    Objects_ = GdiLiveObjectCount();
    DCs_ = GdiLiveDCCount();
}

void GdiBalanceTest::TearDown() {
    EXPECT_EQ(GdiLiveObjectCount(), Objects_) << "GDI objects leaked or freed twice";
    EXPECT_EQ(GdiLiveDCCount(), DCs_) << "device contexts leaked";
}

}  // namespace rendertest
