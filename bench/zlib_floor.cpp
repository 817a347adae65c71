// zlib alone: one inflate of the concatenated image data into a buffer
// made beforehand, the lower bound for any decoder that inflates with zlib.
// zlib raw: the same without the zlib wrapper (the two header bytes skipped,
// no Adler-32 computed or checked), the bound for a decoder that, like the
// component, never examines the trailer.
#include "bench/zlib_floor.h"

#include "bench/timing.h"

bool ZlibFloor::Prepare(const PngFile& file, std::string& reason) {
    file_ = &file;
    out_.assign(file.filteredBytes, 0);
    Decode();
    if (!Inflated()) {
        reason = "the image data does not inflate to the expected size";
        return false;
    }
    return true;
}

void ZlibFloor::Decode() {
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

uint64_t ZlibFloor::Finish() { return timing::SampleChecksum(out_.data(), out_.size()); }

std::unique_ptr<Decoder> MakeZlibFloor() { return std::make_unique<ZlibFloor>(false); }
std::unique_ptr<Decoder> MakeZlibRawFloor() { return std::make_unique<ZlibFloor>(true); }
