// libpng writing the raw rows with the component's zlib parameters
// (level 7, window bits 15, memory level 8, default strategy: libpng would
// otherwise pick Z_FILTERED for filtered rows) and IDAT chunks of the same
// size, into a byte vector whose capacity is reserved beforehand.
#include <zlib.h>

#include <csetjmp>

#include "bench/encoder.h"
#include "bench/libpng_io.h"

namespace {

// Nothing with a destructor lives here: errors leave by longjmp.
bool EncodeWithLibpng(const RawImage& raw, png_bytepp rows, png_colorp palette, int filters,
                      std::vector<uint8_t>& sink) {
    // With a null error handler libpng reports errors by its own default, a longjmp to the buffer
    // armed by setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, LibpngIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both creations, since info is also null when png is; the destroy call
    // accepts a null png.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Must come before the calls that can raise an error: a failure in any of them lands here
    // again with a nonzero value. The two pointers do not change after this point, so they still
    // hold good for the cleanup. Bytes already appended to sink stay there.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, LibpngWrite, LibpngFlush);
    png_set_compression_level(png, BenchDeflateLevel);
    png_set_compression_window_bits(png, 15);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    // libpng emits an IDAT chunk whenever this buffer fills, so its size sets the chunk size.
    png_set_compression_buffer_size(png, IdatBytes);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    // The header fields go in before the palette, because png_set_PLTE checks the entry count
    // against colour type and bit depth.
    png_set_IHDR(png, info, raw.Width, raw.Height, raw.BitDepth, raw.ColorType, raw.Interlace,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (!raw.Palette.empty()) png_set_PLTE(png, info, palette, int(raw.Palette.size() / 3));
    // Palette alphas and a key colour share the one tRNS chunk, so at most one is set; alphas win.
    if (!raw.PaletteAlpha.empty()) {
        png_set_tRNS(png, info, raw.PaletteAlpha.data(), int(raw.PaletteAlpha.size()), nullptr);
    } else if (raw.HasKeyColor) {
        png_color_16 key = {};
        key.gray = raw.KeyGray;
        key.red = raw.KeyRed;
        key.green = raw.KeyGreen;
        key.blue = raw.KeyBlue;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    if (raw.Interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Keeps pointers into the RawImage given to Prepare, which must therefore outlive the encoder and
// keep its pixels in place. Prepare runs one full encode, so failures surface there with a reason
// before Encode repeats the same work.
class LibpngEncoder : public Encoder {
public:
    bool Prepare(const PngFile& file, const RawImage& raw, const EncodeSettings& settings,
                 std::string& reason) override {
        raw_ = &raw;
        // Given several filters, libpng chooses one for each row by a heuristic, which costs extra
        // time per row.
        filters_ = settings.allFilters ? PNG_ALL_FILTERS : PNG_FILTER_SUB;
        rows_.resize(raw.Height);
        for (uint32_t y = 0; y < raw.Height; ++y) rows_[y] = const_cast<png_bytep>(raw.Row(y));
        // The bound drops an incomplete last entry, matching the division by 3 above: 7 bytes give
        // 2 colours.
        for (size_t i = 0; i + 2 < raw.Palette.size(); i += 3)
            palette_.push_back(png_color{raw.Palette[i], raw.Palette[i + 1], raw.Palette[i + 2]});
        // A 100,000-byte file with 1,000,000 raw bytes reserves 704,096. Should the output be
        // larger still, the encode below grows the vector, and Encode then reuses that capacity.
        output_.reserve(file.bytes.size() * 2 + raw.Pixels.size() / 2 + 4096);
        if (!EncodeWithLibpng(raw, rows_.data(), palette_.data(), filters_, output_)) {
            reason = "libpng failed to write the image";
            return false;
        }
        return true;
    }

    void Encode() override {
        output_.clear();  // keeps the capacity
        EncodeWithLibpng(*raw_, rows_.data(), palette_.data(), filters_, output_);
    }

    const uint8_t* Output() const override { return output_.data(); }
    size_t OutputSize() const override { return output_.size(); }

private:
    const RawImage* raw_ = nullptr;
    int filters_ = PNG_FILTER_SUB;
    std::vector<png_bytep> rows_;
    std::vector<png_color> palette_;
    std::vector<uint8_t> output_;
};

}  // namespace

std::unique_ptr<Encoder> MakeLibpngEncoder() { return std::make_unique<LibpngEncoder>(); }
