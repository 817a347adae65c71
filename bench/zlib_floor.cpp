// zlib alone: one inflate of the concatenated image data into a buffer
// made beforehand, the lower bound for any decoder that inflates with zlib.
#include <zlib.h>

#include "bench/decoder.h"
#include "bench/timing.h"

namespace {

class ZlibFloor : public Decoder {
public:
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
        inflateInit(&z);
        z.next_in = const_cast<Bytef*>(file_->imageData.data());
        z.avail_in = uInt(file_->imageData.size());
        z.next_out = out_.data();
        z.avail_out = uInt(out_.size());
        result_ = inflate(&z, Z_FINISH);
        produced_ = z.total_out;
        inflateEnd(&z);
    }

    uint64_t Finish() override { return timing::SampleChecksum(out_.data(), out_.size()); }

private:
    const PngFile* file_ = nullptr;
    std::vector<uint8_t> out_;
    int result_ = Z_OK;
    size_t produced_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> MakeZlibFloor() { return std::make_unique<ZlibFloor>(); }
