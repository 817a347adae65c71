// libspng: spng_decode_image into a buffer made beforehand. The output
// format is the closest to the component's work that libspng offers: the
// file's own layout (SPNG_FMT_PNG: palettes and sub-byte grey stay packed
// indices), except that 16-bit colour is cut to 8 bits (SPNG_FMT_RGB8,
// SPNG_FMT_RGBA8, SPNG_FMT_GA8) and 16-bit grey to 8 bits (SPNG_FMT_G8)
// where libspng allows it. Colour stays red, green, blue.
#include <spng.h>

#include "bench/decoder.h"
#include "bench/timing.h"

namespace {

int PreferredFormat(const spng_ihdr& header) {
    if (header.bit_depth != 16) return SPNG_FMT_PNG;
    switch (header.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR: return SPNG_FMT_RGB8;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return SPNG_FMT_RGBA8;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return SPNG_FMT_GA8;
    case SPNG_COLOR_TYPE_GRAYSCALE: return SPNG_FMT_G8;
    default: return SPNG_FMT_PNG;
    }
}

class SpngDecoder : public Decoder {
public:
    bool Prepare(const PngFile& file, std::string& reason) override {
        file_ = &file;
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, file.bytes.data(), file.bytes.size());
        spng_ihdr header;
        int result = spng_get_ihdr(ctx, &header);
        if (result == 0) {
            format_ = PreferredFormat(header);
            size_t size = 0;
            if (spng_decoded_image_size(ctx, format_, &size) != 0) {
                format_ = SPNG_FMT_PNG;  // the preferred format is not offered for this file
                result = spng_decoded_image_size(ctx, format_, &size);
            }
            out_.assign(size, 0);
        }
        spng_ctx_free(ctx);
        if (result == 0) {
            Decode();
            result = result_;
        }
        if (result != 0) reason = spng_strerror(result);
        return result == 0;
    }

    void Decode() override {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, file_->bytes.data(), file_->bytes.size());
        result_ = spng_decode_image(ctx, out_.data(), out_.size(), format_, 0);
        spng_ctx_free(ctx);
    }

    uint64_t Finish() override { return timing::SampleChecksum(out_.data(), out_.size()) + uint64_t(result_); }

private:
    const PngFile* file_ = nullptr;
    int format_ = SPNG_FMT_PNG;
    int result_ = 0;
    std::vector<uint8_t> out_;
};

}  // namespace

std::unique_ptr<Decoder> MakeSpngDecoder() { return std::make_unique<SpngDecoder>(); }
