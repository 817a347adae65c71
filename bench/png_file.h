// A PNG file of the corpus, held in memory, with what the benchmark needs
// to know about it: the header fields, its image data and the size of the
// filtered rows that inflating that data yields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PngFile {
    std::string name;  // the file name without its folder
    std::vector<uint8_t> bytes;

    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colorType = 0;
    uint8_t interlace = 0;
    bool hasGamma = false;  // a gAMA chunk: the component maps colour samples through it

    // The data of the first run of IDAT chunks, concatenated: one zlib stream.
    std::vector<uint8_t> imageData;
    // Bytes of the filtered rows (filter-type bytes included) the zlib
    // stream inflates to, all Adam7 passes together for an interlaced image.
    size_t filteredBytes = 0;

    // "1920x1080 RGBA 8" and the like; " Adam7" for interlaced images.
    std::string Describe() const;
};

// Reads and parses a PNG file. False, with the reason, when the file cannot
// be read or its chunk frame is not that of a PNG file.
bool LoadPngFile(const std::string& path, PngFile& file, std::string& error);

// The *.png files of a folder, sorted by name; names that start with
// skipPrefix (when not empty) are left out.
std::vector<std::string> ListPngFiles(const std::string& folder, const std::string& skipPrefix);

// The same file with its first run of IDAT chunks replaced by chunks of
// chunkBytes data bytes (the last one shorter), every other chunk kept in
// place, named `name`: the form libpng writes by default (8 KiB chunks),
// for the decoders' cost of going from chunk to chunk.
PngFile WithIdatChunksOf(const PngFile& file, uint32_t chunkBytes, const std::string& name);
