// One library's way of decoding a PNG file held in memory, split into the
// part that is timed (Decode) and the untimed set-up and clean-up around it.
// An object serves one file: it is made for it and prepared once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/png_file.h"

class Decoder {
public:
    virtual ~Decoder() = default;

    // Untimed, once: sets up the output buffers and checks with one decode
    // that the library takes the file. False, with the reason, when not.
    virtual bool Prepare(const PngFile& file, std::string& reason) = 0;
    // Untimed, before every Decode.
    virtual void Setup() {}
    // The timed work: one decode of the file's bytes.
    virtual void Decode() = 0;
    // Heap bytes held by the decoded image itself right after Decode (the
    // result the library allocates), left out of the decoder's working
    // memory. 0 when the result goes into a buffer made by Prepare.
    virtual size_t ResultHeapBytes() const { return 0; }
    // The decoded image in a layout common to the component and libpng, for
    // comparing them: the component's own (16-bit samples cut to their high
    // byte, palettes and grey levels of 1, 4 or 8 bits kept packed, colour
    // as blue, green, red, then alpha), rows top-down without padding, the
    // unused bits of a row's last byte zero. False when this decoder's
    // result cannot be put in it. Called between Decode and Finish.
    virtual bool CommonRows(std::vector<uint8_t>& /*rows*/) const { return false; }
    // Untimed, after every Decode: a checksum of the result; frees what
    // Decode allocated.
    virtual uint64_t Finish() = 0;
};

// The libraries of the benchmark, each with a maker of decoders.
struct DecoderLibrary {
    const char* name;
    std::unique_ptr<Decoder> (*make)();
};

std::unique_ptr<Decoder> MakeComponentDecoder();
std::unique_ptr<Decoder> MakeLibpngDecoder();
std::unique_ptr<Decoder> MakeSpngDecoder();
std::unique_ptr<Decoder> MakeStbDecoder();
// zlib alone: one inflate of the file's concatenated image data into a
// buffer made beforehand. The floor of any decoder built on zlib.
std::unique_ptr<Decoder> MakeZlibFloor();
std::unique_ptr<Decoder> MakeZlibRawFloor();
// zlib raw + filters: the raw inflate, then the component's unfiltering of
// every scanline, and nothing else.
std::unique_ptr<Decoder> MakeFilterFloor();
