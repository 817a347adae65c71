// zlib alone: one inflate of the concatenated image data into a buffer
// made beforehand, the lower bound for any decoder that inflates with zlib.
// zlib raw: the same without the zlib wrapper (the two header bytes skipped,
// no Adler-32 computed or checked), the bound for a decoder that, like the
// component, never examines the trailer.
#include <zlib.h>

#include "bench/decoder.h"
#include "bench/timing.h"

namespace {

class ZlibFloor : public Decoder {
public:
    explicit ZlibFloor(bool raw) : raw_(raw) {}

    bool Prepare(const PngFile& file, std::string& reason) override {
        file_ = &file;
        out_.assign(file.filteredBytes, 0);
        Decode();
        if (result_ != Z_STREAM_END || produced_ != out_.size()) {
            reason = "the image data does not inflate to the expected size";
            return false;
        }
        return true;
    }

    void Decode() override {
        z_stream z = {};
        const size_t skip = raw_ && file_->imageData.size() >= 2 ? 2 : 0;
        if (raw_)
            inflateInit2(&z, -MAX_WBITS);
        else
            inflateInit(&z);
        z.next_in = const_cast<Bytef*>(file_->imageData.data() + skip);
        z.avail_in = uInt(file_->imageData.size() - skip);
        z.next_out = out_.data();
        z.avail_out = uInt(out_.size());
        result_ = inflate(&z, Z_FINISH);
        produced_ = z.total_out;
        inflateEnd(&z);
    }

    uint64_t Finish() override { return timing::SampleChecksum(out_.data(), out_.size()); }

private:
    bool raw_;
    const PngFile* file_ = nullptr;
    std::vector<uint8_t> out_;
    int result_ = Z_OK;
    size_t produced_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> MakeZlibFloor() { return std::make_unique<ZlibFloor>(false); }
std::unique_ptr<Decoder> MakeZlibRawFloor() { return std::make_unique<ZlibFloor>(true); }
