// One library's way of encoding an image into PNG bytes in memory, split
// like Decoder into the timed Encode and the untimed set-up around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/png_file.h"
#include "bench/raw_image.h"

// The zlib parameters are the same for every run: level 7, window bits 15,
// memory level 8, default strategy (the component's defaults).
struct EncodeSettings {
    const char* label;
    bool allFilters;  // false: Sub only; true: all five, each library choosing per row
};

class Encoder {
public:
    virtual ~Encoder() = default;
    // Untimed, once. `file` is the PNG as read; `raw` is the same image in
    // raw rows as the component would write it. False, with the reason,
    // when the library cannot take the image.
    virtual bool Prepare(const PngFile& file, const RawImage& raw, const EncodeSettings& settings,
                         std::string& reason) = 0;
    // The timed work: one encode of the whole image into memory.
    virtual void Encode() = 0;
    // The PNG bytes of the last Encode.
    virtual const uint8_t* Output() const = 0;
    virtual size_t OutputSize() const = 0;
};

constexpr int BenchDeflateLevel = 7;
constexpr uint32_t IdatBytes = 65535;  // data bytes of a full IDAT chunk

std::unique_ptr<Encoder> MakeComponentEncoder();
std::unique_ptr<Encoder> MakeLibpngEncoder();
