// libpng reading from and writing to memory, and quiet warnings: the
// callbacks the libpng adapters share.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct LibpngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

inline void LibpngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<LibpngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "read past the end of the data");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// Appends to a byte vector whose capacity the caller reserved beforehand.
inline void LibpngWrite(png_structp png, png_bytep data, png_size_t count) {
    auto* sink = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    sink->insert(sink->end(), data, data + count);
}

inline void LibpngFlush(png_structp) {}

inline void LibpngIgnoreWarning(png_structp, png_const_charp) {}
