// The component: ReadFromStream from a read-only memory stream over the
// file's bytes into a new TPNGObject, whose image storage is the result.
#include <cstring>

#include "bench/decoder.h"
#include "bench/heap_counter.h"
#include "bench/timing.h"
#include "png/pngimage.h"

namespace {

class ComponentDecoder : public Decoder {
public:
    bool Prepare(const PngFile& file, std::string& reason) override {
        file_ = &file;
        try {
            Setup();
            Decode();
            Finish();
        } catch (const std::exception& error) {
            image_.reset();
            reason = error.what();
            return false;
        }
        return true;
    }

    void Setup() override { image_ = std::make_unique<TPNGObject>(); }

    void Decode() override {
        TCustomMemoryStream stream(file_->bytes.data(), int64_t(file_->bytes.size()));
        image_->ReadFromStream(&stream);
    }

    // The bitmap's pixels and the alpha plane are blocks from malloc (the
    // GDI's DIB section allocates its pixels so).
    size_t ResultHeapBytes() const override {
        const TChunkIHDR* header = image_->HeaderChunk();
        return heap::BlockSize(header->ImageBits) + heap::BlockSize(header->AlphaPlane);
    }

    bool CommonRows(std::vector<uint8_t>& rows) const override;

    uint64_t Finish() override {
        const TChunkIHDR* header = image_->HeaderChunk();
        uint64_t sum = timing::SampleChecksum(header->ImageBits, size_t(header->RowStride) * header->Height);
        if (header->AlphaPlane)
            sum += timing::SampleChecksum(header->AlphaPlane, size_t(header->Width) * header->Height);
        image_.reset();
        return sum;
    }

private:
    const PngFile* file_ = nullptr;
    std::unique_ptr<TPNGObject> image_;
};

bool ComponentDecoder::CommonRows(std::vector<uint8_t>& rows) const {
    const TChunkIHDR* h = image_->HeaderChunk();
    // 2-bit images are stored widened to 4 bits, and the colour samples of
    // RGB images are gamma-mapped when the file has a gAMA chunk (grey and
    // palette images keep their values; gamma goes into the colour table).
    const bool colour = h->ColorType == 2 || h->ColorType == 6;
    if (h->BitDepth == 2 || (colour && !IsIdentityTable(image_->GammaLut))) return false;
    const uint32_t w = h->Width;
    rows.clear();
    for (uint32_t y = 0; y < h->Height; ++y) {
        const uint8_t* stored = image_->PixelRow(int32_t(y));
        const uint8_t* alpha = image_->AlphaRow(int32_t(y));
        switch (h->ColorType) {
        case 2:
            rows.insert(rows.end(), stored, stored + size_t(w) * 3);
            break;
        case 6:
            for (uint32_t x = 0; x < w; ++x) {
                rows.insert(rows.end(), stored + 3 * x, stored + 3 * x + 3);
                rows.push_back(alpha[x]);
            }
            break;
        case 4:
            for (uint32_t x = 0; x < w; ++x) {
                rows.push_back(stored[x]);
                rows.push_back(alpha[x]);
            }
            break;
        default: {  // 0 and 3: packed indices, 16-bit grey as 8 bits
            uint32_t bits = h->BitDepth == 16 ? 8 : h->BitDepth;
            size_t bytes = (size_t(w) * bits + 7) / 8;
            rows.insert(rows.end(), stored, stored + bytes);
            uint32_t unused = uint32_t(bytes * 8 - size_t(w) * bits);
            if (unused > 0) rows.back() &= uint8_t(0xFF << unused);
        }
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<Decoder> MakeComponentDecoder() { return std::make_unique<ComponentDecoder>(); }
