/*
 * Moves images between byte buffers and the component, and takes written PNGs apart without the
 * component's help. ParseChunks cuts a file into chunk records; the chunk helpers reduce these to
 * a type sequence, IDAT lengths or one joined zlib stream. The inflated stream can go through
 * SplitScanlines and then UnfilterScanlines, which needs the lines in pass order. Separately,
 * libpng decodes a whole file into a LibpngImage and pngcheck judges files on disk, so a result
 * can be held against two outside readers.
 */
#include "encode_support.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace encodetest {

// ---------------------------------------------------------------- the component
std::unique_ptr<TPNGObject> LoadPng(const Bytes& file) {
    auto png = std::make_unique<TPNGObject>();
    TMemoryStream stream;
    pngtest::FillStream(stream, file);
    png->ReadFromStream(&stream);
    return png;
}

std::unique_ptr<TPNGObject> LoadPngFile(const std::string& path) {
    auto png = std::make_unique<TPNGObject>();
    png->LoadFromFile(path);
    return png;
}

Bytes WritePng(TPNGObject& png) {
    TMemoryStream stream;
    png.WriteToStream(&stream);
    // The bytes are copied out because the stream and its memory end with this function.
    return Bytes(stream.Memory(), stream.Memory() + stream.Size());
}

::testing::AssertionResult SameStoredImage(const TPNGObject& expected, const TPNGObject& actual) {
    const TChunkIHDR* a = expected.HeaderChunk();
    const TChunkIHDR* b = actual.HeaderChunk();
    if (a->Width != b->Width || a->Height != b->Height || a->ColorType != b->ColorType ||
        a->BitDepth != b->BitDepth)
        return ::testing::AssertionFailure() << "headers differ";
    // Rows, alpha and colours are compared only once both images are known to have storage.
    if (!a->HasStorage() || !b->HasStorage()) return ::testing::AssertionFailure() << "no storage";
    // Bits in use per row, without row padding, so that padding bytes cannot make equal images
    // differ.
    const uint32_t bits = uint32_t(a->DibInfo.bmiHeader.biBitCount) * a->Width;
    if (bits != uint32_t(b->DibInfo.bmiHeader.biBitCount) * b->Width)
        return ::testing::AssertionFailure() << "pixel formats differ";
    for (uint32_t y = 0; y < a->Height; ++y) {
        const uint8_t* ra = a->ImageRow(y);
        const uint8_t* rb = b->ImageRow(y);
        if (std::memcmp(ra, rb, bits / 8) != 0)
            return ::testing::AssertionFailure() << "pixels differ in row " << y;
        if (bits % 8) {
            // Keeps the leftover high bits of the last byte. A row of 5 pixels at 4 bits has 20
            // bits: two whole bytes are compared above, then 0xFF00 >> 4 gives the mask 0xF0 for
            // the fifth pixel.
            const uint8_t mask = uint8_t(0xFF00 >> (bits % 8));
            if ((ra[bits / 8] ^ rb[bits / 8]) & mask)
                return ::testing::AssertionFailure() << "last pixels differ in row " << y;
        }
    }
    // Past this check the planes are both present or both null, so testing one pointer is enough
    // below.
    if ((a->AlphaPlane == nullptr) != (b->AlphaPlane == nullptr))
        return ::testing::AssertionFailure() << "only one image has an alpha plane";
    if (a->AlphaPlane && std::memcmp(a->AlphaPlane, b->AlphaPlane, size_t(a->Width) * a->Height) != 0)
        return ::testing::AssertionFailure() << "alpha planes differ";
    if (std::memcmp(a->DibInfo.bmiColors, b->DibInfo.bmiColors, sizeof a->DibInfo.bmiColors) != 0)
        return ::testing::AssertionFailure() << "colour tables differ";
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------- taking a PNG apart
namespace {
const uint8_t Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

// Stops at the first frame that does not fit and still returns the chunks before it; complete,
// which may be null, then receives false. A file without the signature gives no chunks.
std::vector<ChunkRecord> ParseChunks(const Bytes& file, bool* complete) {
    std::vector<ChunkRecord> chunks;
    bool whole = file.size() >= 8 && std::memcmp(file.data(), Signature, 8) == 0;
    size_t at = 8;
    while (whole && at < file.size()) {
        // A frame takes at least 12 bytes: length, type and CRC of 4 bytes each, around data that
        // may be empty.
        if (file.size() - at < 12) {
            whole = false;
            break;
        }
        const uint32_t length = Be32(&file[at]);
        // Subtracting from the bytes left, known to be at least 12, cannot wrap, whereas adding 12
        // to a length near 2^32 could.
        if (file.size() - at - 12 < length) {
            whole = false;
            break;
        }
        ChunkRecord chunk;
        chunk.Type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
        chunk.Data.assign(file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
        // The CRC covers type and data but not the length field. A mismatch is only recorded, and
        // parsing goes on with the next chunk.
        chunk.CrcOk = pngtest::Crc32(chunk.Type, chunk.Data) == Be32(&file[at + 8 + length]);
        chunks.push_back(std::move(chunk));
        at += 12 + size_t(length);
    }
    if (complete) *complete = whole;
    return chunks;
}

Bytes WithSignature(const uint8_t* frames, size_t size) {
    Bytes file(8 + size);
    std::memcpy(file.data(), Signature, 8);
    // An empty stream may hand over a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0) std::memcpy(file.data() + 8, frames, size);
    return file;
}

// Adjacent IDAT chunks collapse into one entry, so files that split the same data differently
// compare equal. IDAT chunks with another type between them still give two entries.
std::vector<std::string> ChunkSequence(const std::vector<ChunkRecord>& chunks) {
    std::vector<std::string> types;
    for (const ChunkRecord& chunk : chunks)
        if (chunk.Type != "IDAT" || types.empty() || types.back() != "IDAT") types.push_back(chunk.Type);
    return types;
}

std::vector<uint32_t> IdatLengths(const std::vector<ChunkRecord>& chunks) {
    std::vector<uint32_t> lengths;
    for (const ChunkRecord& chunk : chunks)
        if (chunk.Type == "IDAT") lengths.push_back(uint32_t(chunk.Data.size()));
    return lengths;
}

// On failure raw keeps whatever was inflated before the stream broke off.
bool InflateAll(const Bytes& zlibStream, Bytes& raw) {
    raw.clear();
    z_stream zs = {};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(zlibStream.data());
    zs.avail_in = uInt(zlibStream.size());
    uint8_t window[16384];
    int result;
    do {
        zs.next_out = window;
        zs.avail_out = sizeof window;
        // A stream cut short ends the loop too: once inflate can make no progress it returns
        // Z_BUF_ERROR rather than Z_OK.
        result = inflate(&zs, Z_NO_FLUSH);
        raw.insert(raw.end(), window, window + (sizeof window - zs.avail_out));
    } while (result == Z_OK);
    // Input left over after the end of the stream counts as failure, so trailing bytes are
    // noticed.
    const bool ok = result == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return ok;
}

Bytes JoinedImageData(const std::vector<ChunkRecord>& chunks) {
    Bytes joined;
    for (const ChunkRecord& chunk : chunks)
        if (chunk.Type == "IDAT") joined.insert(joined.end(), chunk.Data.begin(), chunk.Data.end());
    return joined;
}

bool InflateImageData(const std::vector<ChunkRecord>& chunks, Bytes& raw) {
    return InflateAll(JoinedImageData(chunks), raw);
}

Bytes ZlibStream(const Bytes& input, int level) {
    z_stream zs = {};
    // Window bits of 15 ask for the zlib header and Adler-32 trailer, not a raw stream; the
    // remaining values are the ones deflateInit uses.
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&zs, uLong(input.size())) + 16);
    zs.next_in = const_cast<Bytef*>(input.data());
    zs.avail_in = uInt(input.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    // One call can finish the stream because the output was sized with deflateBound.
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - zs.avail_out);
    deflateEnd(&zs);
    return out;
}

namespace {
// Adam7 as the PNG standard gives it: first row, first column, row step,
// column step of each pass.
const int Adam7[7][4] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                         {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};

int Channels(int colorType) {
    switch (colorType) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

// Counts the pixels of one pass along an axis, rounding up. With start 4 and step 8, a width of 5
// gives (5 - 4 + 7) / 8 = 1; a width of 4 gives 0, and the comparison keeps the unsigned
// subtraction from wrapping.
uint32_t Reduced(uint32_t size, int start, int step) {
    return size > uint32_t(start) ? (size - uint32_t(start) + uint32_t(step) - 1) / uint32_t(step) : 0;
}
}  // namespace

bool SplitScanlines(const Bytes& raw, uint32_t width, uint32_t height, int colorType, int bitDepth,
                    bool adam7, std::vector<Scanline>& lines) {
    lines.clear();
    size_t at = 0;
    for (int pass = 0; pass < (adam7 ? 7 : 1); ++pass) {
        const uint32_t w = adam7 ? Reduced(width, Adam7[pass][1], Adam7[pass][3]) : width;
        const uint32_t h = adam7 ? Reduced(height, Adam7[pass][0], Adam7[pass][2]) : height;
        // A pass without pixels has no bytes in the stream, not even filter bytes.
        if (w == 0 || h == 0) continue;
        // Rows are padded to whole bytes: 5 grey pixels of 2 bits are 10 bits, hence 2 bytes.
        const size_t bytes = (size_t(w) * Channels(colorType) * bitDepth + 7) / 8;
        for (uint32_t row = 0; row < h; ++row) {
            // The extra byte is the filter type in front of each row. Since at never passes the
            // end, the subtraction cannot wrap.
            if (raw.size() - at < bytes + 1) return false;
            Scanline line;
            line.Pass = pass;
            line.Filter = raw[at];
            line.Data.assign(raw.begin() + long(at + 1), raw.begin() + long(at + 1 + bytes));
            lines.push_back(std::move(line));
            at += bytes + 1;
        }
    }
    // Bytes beyond the last row make the split fail as well.
    return at == raw.size();
}

// pixelBytes is the distance back to the left neighbour, at least 1 even where several pixels
// share a byte. Lines of one pass must be equally long, since prev is indexed by the position in
// cur.
std::vector<Bytes> UnfilterScanlines(const std::vector<Scanline>& lines, int pixelBytes) {
    std::vector<Bytes> rows;
    Bytes prev;
    int pass = -1;
    for (const Scanline& line : lines) {
        if (line.Pass != pass) {
            pass = line.Pass;
            // Each pass is filtered as an image of its own: its first row sees zeros above it, and
            // prev takes on the new row length.
            prev.assign(line.Data.size(), 0);
        }
        Bytes cur = line.Data;
        for (size_t i = 0; i < cur.size(); ++i) {
            // cur is undone in place from left to right, so the left neighbour is already a
            // reconstructed byte, as the filters require.
            const int a = i >= size_t(pixelBytes) ? cur[i - pixelBytes] : 0;
            const int b = prev[i];
            const int c = i >= size_t(pixelBytes) ? prev[i - pixelBytes] : 0;
            int predictor = 0;
            switch (line.Filter) {
                case 1: predictor = a; break;
                case 2: predictor = b; break;
                // The sum is formed in int, so it keeps its ninth bit: 200 and 100 average to 150.
                case 3: predictor = (a + b) / 2; break;
                case 4: {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    // Paeth takes the neighbour nearest to p, with ties going to a, then b. For a
                    // = 10, b = 20, c = 5, p is 25 and the distances are 15, 5 and 20, so b is
                    // chosen.
                    predictor = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
                    break;
                }
                default: break;
            }
            // The addition is modulo 256: 200 plus a predictor of 100 gives 44.
            cur[i] = uint8_t(cur[i] + predictor);
        }
        rows.push_back(cur);
        prev = cur;
    }
    return rows;
}

// ---------------------------------------------------------------- libpng
namespace {
struct MemoryReader {
    const Bytes* File;
    size_t At;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // png_error does not return; it reaches OnError, which jumps back into DecodeInto, so the copy
    // below never runs short.
    if (reader->File->size() - reader->At < count) png_error(png, "read past the end of the file");
    std::memcpy(out, reader->File->data() + reader->At, count);
    reader->At += count;
}

void OnError(png_structp png, png_const_charp message) {
    // The message is stored before the jump, as libpng's text need not outlive it.
    static_cast<LibpngImage*>(png_get_error_ptr(png))->Error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
    static_cast<LibpngImage*>(png_get_error_ptr(png))->Warnings.push_back(message);
}

// Only objects without destructors live in this frame, since libpng leaves
// it by longjmp on an error.
void DecodeInto(const Bytes& file, LibpngImage& image, std::vector<png_bytep>& rowPointers) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &image, OnError, OnWarning);
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    MemoryReader reader = {&file, 0};
    // Errors raised by the reads below land here, after which the image keeps what was filled in
    // so far.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    // The first value is for critical chunks, the second for ancillary ones: a bad CRC in either
    // is an error, not a warning.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_read_info(png, info);
    png_uint_32 width, height;
    int bitDepth, colorType, interlace, compression, filter;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, &compression, &filter);
    image.Width = width;
    image.Height = height;
    image.BitDepth = bitDepth;
    image.ColorType = colorType;
    image.Interlace = interlace;
    png_colorp palette;
    int entries;
    if (png_get_PLTE(png, info, &palette, &entries) & PNG_INFO_PLTE)
        for (int i = 0; i < entries; ++i) {
            image.Palette.push_back(palette[i].red);
            image.Palette.push_back(palette[i].green);
            image.Palette.push_back(palette[i].blue);
        }
    png_bytep alpha;
    int alphaCount;
    png_color_16p key;
    // Only palette images have a list of alpha values here; for grey and RGB images tRNS holds a
    // colour key, which is not recorded.
    if ((png_get_tRNS(png, info, &alpha, &alphaCount, &key) & PNG_INFO_tRNS) && colorType == 3)
        image.Transparency.assign(alpha, alpha + alphaCount);
    // Makes png_read_image run all Adam7 passes and must come before png_read_update_info. No
    // other transformation is requested, so samples keep the file's own depth and packing.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    image.Rows.assign(height, Bytes(rowBytes));
    rowPointers.resize(height);
    // The pointers stay valid because Rows has its final size by now.
    for (png_uint_32 y = 0; y < height; ++y) rowPointers[y] = image.Rows[y].data();
    png_read_image(png, rowPointers.data());
    // Reads on to IEND, so faults in chunks after the image data are reported too.
    png_read_end(png, endInfo);
    // Set only after everything was read, since an error anywhere above jumps past it.
    image.Ok = true;
    png_destroy_read_struct(&png, &info, &endInfo);
}
}  // namespace

LibpngImage DecodeWithLibpng(const Bytes& file) {
    LibpngImage image;
    // Owned here rather than in DecodeInto, so the vector is destroyed normally even when libpng
    // leaves that frame by longjmp.
    std::vector<png_bytep> rowPointers;
    DecodeInto(file, image, rowPointers);
    return image;
}

// ---------------------------------------------------------------- pngcheck
std::string PngcheckPath() {
    for (const char* path : {"/usr/bin/pngcheck", "/usr/local/bin/pngcheck"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

std::vector<std::string> PngcheckFailures(const std::vector<std::string>& paths) {
    std::vector<std::string> failures;
    std::string command = PngcheckPath() + " -q";
    for (const std::string& path : paths) command += " '" + path + "'";
    // Error output is merged into the pipe, so messages are found on whichever stream they appear.
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // Reported as a failure entry, so that a check that did not run is not taken for one without
    // complaints.
    if (!pipe) return {"<pngcheck did not start>"};
    char line[4096];
    const std::string marker = "ERROR: ";
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (text.compare(0, marker.size(), marker) == 0) failures.push_back(text.substr(marker.size()));
    }
    pclose(pipe);
    return failures;
}

// ---------------------------------------------------------------- images
Bytes NoiseBytes(size_t count, uint32_t seed) {
    Bytes bytes(count);
    // Adding 1 gives seed 0 a nonzero state; from 0 the shifts and XORs below would yield nothing
    // but zeros.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state depends on the seed alone, so equal seeds repeat the same bytes and a longer
        // run begins with the shorter one.
        b = uint8_t(state >> 24);
    }
    return bytes;
}

}  // namespace encodetest
