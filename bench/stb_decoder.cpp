// stb_image: stbi_load_from_memory with the file's own channel count. It
// always expands (palettes to RGB, sub-byte grey to 8 bits) and allocates
// its result, and it uses its own inflate rather than zlib.
#include <stb_image.h>

#include "bench/decoder.h"
#include "bench/heap_counter.h"
#include "bench/timing.h"

namespace {

class StbDecoder : public Decoder {
public:
    bool Prepare(const PngFile& file, std::string& reason) override {
        file_ = &file;
        Decode();
        if (pixels_ == nullptr) {
            reason = stbi_failure_reason();
            return false;
        }
        Finish();
        return true;
    }

    void Decode() override {
        pixels_ = stbi_load_from_memory(file_->bytes.data(), int(file_->bytes.size()), &width_, &height_,
                                        &channels_, 0);
    }

    size_t ResultHeapBytes() const override { return heap::BlockSize(pixels_); }

    uint64_t Finish() override {
        uint64_t sum = 0;
        if (pixels_) sum = timing::SampleChecksum(pixels_, size_t(width_) * height_ * channels_);
        stbi_image_free(pixels_);
        pixels_ = nullptr;
        return sum;
    }

private:
    const PngFile* file_ = nullptr;
    stbi_uc* pixels_ = nullptr;
    int width_ = 0, height_ = 0, channels_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> MakeStbDecoder() { return std::make_unique<StbDecoder>(); }
