// The component: WriteToStream of an image it read, into a memory stream
// whose buffer is already large enough (it is rewritten from its start).
#include "bench/encoder.h"
#include "png/pngimage.h"

namespace {

class ComponentEncoder : public Encoder {
public:
    bool Prepare(const PngFile& file, const RawImage&, const EncodeSettings& settings,
                 std::string& reason) override {
        try {
            TCustomMemoryStream input(file.bytes.data(), int64_t(file.bytes.size()));
            image_.ReadFromStream(&input);
            image_.SetDeflateLevel(BenchDeflateLevel);
            image_.SetMaxIdatBytes(IdatBytes);
            image_.SetEncodeFilters(settings.allFilters ? pfNone | pfSub | pfUp | pfAverage | pfPaeth : pfSub);
            Encode();  // also grows the output buffer to its final size
        } catch (const std::exception& error) {
            reason = error.what();
            return false;
        }
        return size_ > 8;
    }

    void Encode() override {
        output_.SetPosition(0);
        image_.WriteToStream(&output_);
        size_ = size_t(output_.Position());
    }

    const uint8_t* Output() const override { return output_.TCustomMemoryStream::Memory(); }
    size_t OutputSize() const override { return size_; }

private:
    TPNGObject image_;
    TMemoryStream output_;
    size_t size_ = 0;
};

}  // namespace

std::unique_ptr<Encoder> MakeComponentEncoder() { return std::make_unique<ComponentEncoder>(); }
