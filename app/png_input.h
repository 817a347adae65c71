// PNG files as the batch command reads them: with the file's own samples.
//
// The component applies the gamma of a gAMA chunk to the colours it stores,
// and gamma tables map several file values to one stored value. The batch
// command compares colours with a transparent colour key and copies colours
// into a new file, and both need the values of the file. So the file is
// read with the value of each gAMA chunk before the image data taken as 0,
// which the component reads as "no gamma"; the first value is kept aside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png/pngimage.h"
#include "toolkit/classes.h"

// The stream the component reads such a file from: buffered, with the gAMA
// values set to 0 (their CRCs put right), and raising EBatchStopped at the
// next read once a stop has been asked for.
class TPngSampleFile : public TStream {
public:
    TOOLKIT_CLASS_NAME(TPngSampleFile)
    // Raises EFOpenError when the file cannot be opened.
    explicit TPngSampleFile(const std::string& fileName);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return File_.Size(); }

    // The value of the first gAMA chunk before the image data (gamma times
    // 100,000); 0 when there is none.
    uint32_t GammaValue() const { return GammaValue_; }

private:
    // Eight file bytes (a gAMA chunk's value and CRC) read as other bytes.
    struct Patch {
        int64_t Offset;
        uint8_t Bytes[8];
    };
    void FindGammaChunks();
    void Fill();

    TFileStream File_;
    std::vector<Patch> Patches_;
    std::vector<uint8_t> Buffer_;
    int64_t BufferStart_ = 0;  // file offset of Buffer_[0]
    int64_t BufferEnd_ = 0;    // file offset past the buffered bytes
    int64_t Position_ = 0;
    uint32_t GammaValue_ = 0;
};

// Reads the PNG file into image as above; returns the file's gamma value
// (0 when it has none).
uint32_t LoadPngSamples(TPNGObject& image, const std::string& fileName);
