// zlib raw + filters: the image data inflated raw into a buffer made
// beforehand, as "zlib raw" does, then every scanline unfiltered in place
// with the component's own routines, and nothing else: no chunk objects, no
// CRC, no image storage, no conversion to the bitmap. The least a decoder
// built on zlib and these routines needs; the component's time above it is
// the rest of its work, per file and per pixel.
#include "bench/zlib_floor.h"
#include "png/filter/filter.h"
#include "png/pngimage.h"

namespace {

class FilterFloor : public ZlibFloor {
public:
    FilterFloor() : ZlibFloor(true), chunk_(&owner_) {}
    ~FilterFloor() override { chunk_.RowBuffers[0] = chunk_.RowBuffers[1] = nullptr; }

    bool Prepare(const PngFile& file, std::string& reason) override {
        const int channels = file.colorType == 2 ? 3 : file.colorType == 4 ? 2 : file.colorType == 6 ? 4 : 1;
        const int bits = channels * file.bitDepth;
        chunk_.PixelBytes = bits >= 8 ? bits / 8 : 1;
        runs_.clear();
        for (int pass = 0; pass < (file.interlace ? 7 : 1); ++pass) {
            uint32_t width = file.width, height = file.height;
            if (file.interlace) {
                width = Reduced(file.width, PassColumnStart[pass], PassColumnStep[pass]);
                height = Reduced(file.height, PassRowStart[pass], PassRowStep[pass]);
            }
            const int32_t scanline = ScanlineLength(int32_t(width), file.colorType, file.bitDepth);
            if (scanline > 0 && height > 0) runs_.push_back({int32_t(height), scanline});
        }
        return ZlibFloor::Prepare(file, reason);
    }

    void Decode() override {
        ZlibFloor::Decode();
        if (Inflated()) Unfilter();
    }

private:
    struct Run {
        int32_t rows;
        int32_t scanlineBytes;
    };

    static uint32_t Reduced(uint32_t size, uint32_t start, uint32_t step) {
        return size > start ? (size - start + step - 1) / step : 0;
    }

    // Each run starts against a zero row (a null previous scanline); then
    // several scanlines go at once where the component takes them so.
    void Unfilter() {
        uint8_t* row = out_.data();
        for (const Run& run : runs_) {
            const int32_t rowBytes = run.scanlineBytes + 1;
            chunk_.ScanlineBytes = run.scanlineBytes;
            const uint8_t* previous = nullptr;
            for (int32_t y = 0; y < run.rows;) {
                const int32_t done = previous ? UnfilterScanlinesAhead(row, rowBytes, run.rows - y, previous,
                                                                       run.scanlineBytes, chunk_.PixelBytes)
                                              : 0;
                if (done == 0) {
                    chunk_.CurrentRow = 1;
                    chunk_.RowBuffers[1] = row;
                    chunk_.RowBuffers[0] = const_cast<uint8_t*>(previous);
                    chunk_.Unfilter();
                }
                const int32_t rows = done > 0 ? done : 1;
                previous = row + (rows - 1) * rowBytes;
                row += rows * rowBytes;
                y += rows;
            }
        }
    }

    TPNGObject owner_;
    TChunkIDAT chunk_;
    std::vector<Run> runs_;
};

}  // namespace

std::unique_ptr<Decoder> MakeFilterFloor() { return std::make_unique<FilterFloor>(); }
