// zlib alone and zlib raw: one inflate of the file's concatenated image data
// into a buffer made beforehand (see zlib_floor.cpp). Other floors build on
// it.
#pragma once

#include <zlib.h>

#include "bench/decoder.h"

class ZlibFloor : public Decoder {
public:
    explicit ZlibFloor(bool raw) : raw_(raw) {}

    bool Prepare(const PngFile& file, std::string& reason) override;
    void Decode() override;
    uint64_t Finish() override;

protected:
    // The whole image data inflated into out_.
    bool Inflated() const { return result_ == Z_STREAM_END && produced_ == out_.size(); }

    const PngFile* file_ = nullptr;
    std::vector<uint8_t> out_;

private:
    bool raw_;
    int result_ = Z_OK;
    size_t produced_ = 0;
};
