/*
 * Loads PNG files into memory for the benchmark and rewrites them with another IDAT chunk size.
 * Loading walks the chunks once, taking the header fields and the joined data of the first run of
 * IDAT chunks, then works out how many bytes that data should inflate to. The rewrite builds on
 * this: it needs a PngFile that loaded successfully, since it relies on the signature being there
 * and on the gathered image data.
 */
#include "bench/png_file.h"

#include <dirent.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    // The casts come before the shifts because a byte of 128 or more, shifted by 24 as an int,
    // would not fit.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// The CRC covers type and data but not the length field, hence the position noted after the length
// is written. The data must not point into out, which may reallocate as it grows.
void AppendChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t length) {
    AppendBigEndian32(out, uint32_t(length));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    AppendBigEndian32(out, uint32_t(crc32(0, out.data() + typeAt, uInt(4 + length))));
}

// Bytes of one filtered row of `pixels` pixels, filter-type byte included;
// 0 for a row without pixels (an empty Adam7 pass sends no rows at all).
size_t FilteredRowBytes(uint32_t pixels, uint8_t colorType, uint8_t bitDepth) {
    if (pixels == 0) return 0;
    // Colour types 1 and 5 do not exist in PNG and count as 0 channels; the remainder keeps other
    // values inside the table.
    static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    size_t bits = size_t(pixels) * channels[colorType % 7] * bitDepth;
    // Rounds up to whole bytes: 10 pixels of 1-bit grey take 2 bytes, 3 with the filter type.
    return 1 + (bits + 7) / 8;
}

size_t FilteredImageBytes(const PngFile& f) {
    if (f.interlace == 0) return FilteredRowBytes(f.width, f.colorType, f.bitDepth) * f.height;
    static const uint32_t rowStart[7] = {0, 0, 4, 0, 2, 0, 1}, rowStep[7] = {8, 8, 8, 4, 4, 2, 2};
    static const uint32_t colStart[7] = {0, 4, 0, 2, 0, 1, 0}, colStep[7] = {8, 8, 4, 4, 2, 2, 1};
    size_t total = 0;
    for (int p = 0; p < 7; ++p) {
        // Counts the columns a pass covers, rounding up. The comparison keeps the unsigned
        // subtraction from wrapping: for the second pass, width 5 gives 1 column and width 4 gives
        // 0.
        uint32_t cols = f.width > colStart[p] ? (f.width - colStart[p] + colStep[p] - 1) / colStep[p] : 0;
        uint32_t rows = f.height > rowStart[p] ? (f.height - rowStart[p] + rowStep[p] - 1) / rowStep[p] : 0;
        total += FilteredRowBytes(cols, f.colorType, f.bitDepth) * rows;
    }
    return total;
}

}  // namespace

std::string PngFile::Describe() const {
    static const char* const kinds[7] = {"grey", "?", "RGB", "palette", "grey+alpha", "?", "RGBA"};
    std::string text = std::to_string(width) + "x" + std::to_string(height) + " " +
                       kinds[colorType % 7] + " " + std::to_string(bitDepth);
    if (interlace == 1) text += " Adam7";
    return text;
}

// Returns false with a reason in error when the file cannot be opened, lacks the signature, or
// yields no header or image data. The file argument is reset once the path opens, so after a later
// failure it holds only what was read up to then.
bool LoadPngFile(const std::string& path, PngFile& file, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    file = PngFile();
    // Without a slash find_last_of returns npos, and adding 1 wraps to 0, which keeps the whole
    // path as the name.
    file.name = path.substr(path.find_last_of('/') + 1);
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    const std::vector<uint8_t>& b = file.bytes;
    if (b.size() < 8 || std::memcmp(b.data(), signature, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    bool sawHeader = false, inFirstRun = false, firstRunDone = false;
    size_t at = 8;
    // 12 bytes is the smallest chunk: length, type and CRC around no data.
    while (at + 12 <= b.size()) {
        uint32_t length = BigEndian32(&b[at]);
        const uint8_t* type = &b[at + 4];
        // Subtracting from the size, which the loop condition allows, avoids overflow from a huge
        // length. A truncated chunk ends the walk, but what was gathered before it still counts.
        if (length > b.size() - at - 12) break;
        const uint8_t* data = &b[at + 8];
        bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            file.width = BigEndian32(data);
            file.height = BigEndian32(data + 4);
            file.bitDepth = data[8];
            file.colorType = data[9];
            file.interlace = data[12];
            sawHeader = true;
        } else if (std::memcmp(type, "gAMA", 4) == 0) {
            file.hasGamma = true;
        } else if (isIdat && !firstRunDone) {
            file.imageData.insert(file.imageData.end(), data, data + length);
            inFirstRun = true;
        }
        // The first other chunk after an IDAT closes the run; later IDAT chunks are not added.
        if (!isIdat && inFirstRun) firstRunDone = true;
        at += 12 + size_t(length);
        if (std::memcmp(type, "IEND", 4) == 0) break;
    }
    if (!sawHeader || file.imageData.empty()) {
        error = "no header or no image data";
        return false;
    }
    file.filteredBytes = FilteredImageBytes(file);
    return true;
}

std::vector<std::string> ListPngFiles(const std::string& folder, const std::string& skipPrefix) {
    std::vector<std::string> paths;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return paths;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Requires at least one character before the extension, and matches lower case only.
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
        if (!skipPrefix.empty() && name.compare(0, skipPrefix.size(), skipPrefix) == 0) continue;
        paths.push_back(folder + "/" + name);
    }
    closedir(dir);
    // readdir gives no particular order; sorting keeps the order of files the same between runs.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Header fields, image data and filtered size carry over from the copy, as only the chunk framing
// changes. chunkBytes must not be 0, or the splitting loop would not advance.
PngFile WithIdatChunksOf(const PngFile& file, uint32_t chunkBytes, const std::string& name) {
    PngFile result = file;
    result.name = name;
    const std::vector<uint8_t>& b = file.bytes;
    std::vector<uint8_t>& out = result.bytes;
    out.assign(b.begin(), b.begin() + 8);  // the signature
    bool written = false;
    size_t at = 8;
    while (at + 12 <= b.size()) {
        const size_t length = BigEndian32(&b[at]);
        const size_t frame = 12 + length;
        if (length > b.size() - at - 12) break;
        if (std::memcmp(&b[at + 4], "IDAT", 4) != 0) {
            // Other chunks are copied whole, with their CRC.
            out.insert(out.end(), b.begin() + long(at), b.begin() + long(at + frame));
        } else if (!written) {
            // The whole first run, as PngFile gathered it, in chunks of the new size.
            const std::vector<uint8_t>& data = file.imageData;
            // 20,000 bytes in chunks of 8192 become 8192, 8192 and 3616.
            for (size_t from = 0; from < data.size(); from += chunkBytes)
                AppendChunk(out, "IDAT", data.data() + from, std::min<size_t>(chunkBytes, data.size() - from));
            written = true;
            // Skip the rest of the run.
            while (at + 12 <= b.size() && std::memcmp(&b[at + 4], "IDAT", 4) == 0)
                at = std::min(b.size(), at + 12 + BigEndian32(&b[at]));
            // The position is already past the run, so adding frame as well would skip into the
            // next chunk.
            continue;
        }
        // An IDAT chunk from a later run matches neither branch above and is passed over here
        // without being copied.
        at += frame;
    }
    return result;
}
