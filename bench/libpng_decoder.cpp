// libpng in its fastest ordinary use: png_read_image into a buffer made
// beforehand, asked for the work the component does: 16-bit samples cut to
// 8 bits (png_set_strip_16), colour as blue, green, red (png_set_bgr),
// palettes and sub-byte grey kept as packed indices, no transparency or
// gamma expansion.
#include <csetjmp>

#include "bench/decoder.h"
#include "bench/libpng_io.h"
#include "bench/timing.h"

namespace {

void AskForCommonLayout(png_structp png, png_infop info) {
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// One decode into rows (null: read the header only and report the row
// size). Nothing with a destructor lives here: errors leave by longjmp.
bool DecodeWithLibpng(const std::vector<uint8_t>& bytes, png_bytepp rows, size_t& rowBytes,
                      uint32_t& height) {
    LibpngSource source{bytes.data(), bytes.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, LibpngIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, LibpngRead);
    png_read_info(png, info);
    AskForCommonLayout(png, info);
    if (rows == nullptr) {
        rowBytes = png_get_rowbytes(png, info);
        height = png_get_image_height(png, info);
    } else {
        png_read_image(png, rows);
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

class LibpngDecoder : public Decoder {
public:
    bool Prepare(const PngFile& file, std::string& reason) override {
        file_ = &file;
        if (!DecodeWithLibpng(file.bytes, nullptr, rowBytes_, height_)) {
            reason = "libpng cannot read the header";
            return false;
        }
        pixels_.assign(rowBytes_ * height_, 0);
        rows_.resize(height_);
        for (uint32_t y = 0; y < height_; ++y) rows_[y] = pixels_.data() + rowBytes_ * y;
        if (!DecodeWithLibpng(file.bytes, rows_.data(), rowBytes_, height_)) {
            reason = "libpng failed";
            return false;
        }
        return true;
    }

    void Decode() override { DecodeWithLibpng(file_->bytes, rows_.data(), rowBytes_, height_); }

    bool CommonRows(std::vector<uint8_t>& rows) const override {
        rows = pixels_;
        // Zero the unused bits at the end of each row of sub-byte pixels.
        uint32_t bits = file_->bitDepth == 16 ? 8 : file_->bitDepth;
        size_t used = size_t(file_->width) * bits;
        if (file_->colorType == 0 || file_->colorType == 3) {
            uint32_t unused = uint32_t(rowBytes_ * 8 - used);
            if (unused > 0 && unused < 8)
                for (uint32_t y = 0; y < height_; ++y) rows[rowBytes_ * (y + 1) - 1] &= uint8_t(0xFF << unused);
        }
        return true;
    }

    uint64_t Finish() override { return timing::SampleChecksum(pixels_.data(), pixels_.size()); }

private:
    const PngFile* file_ = nullptr;
    size_t rowBytes_ = 0;
    uint32_t height_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<png_bytep> rows_;
};

}  // namespace

std::unique_ptr<Decoder> MakeLibpngDecoder() { return std::make_unique<LibpngDecoder>(); }
