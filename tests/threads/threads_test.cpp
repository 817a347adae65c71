// Separate images on separate threads: several threads decode, encode,
// convert to bitmaps and draw different images at the same time, and each
// gets what the same work gives on one thread. The images carry many gAMA
// values (more than the gamma-table cache keeps, so its entries are
// replaced while other threads read theirs) and two are large enough for
// the recycled pixel blocks of the GDI layer to pass between threads and
// for the encoder to deflate their image data in blocks on its own worker
// threads (1 MiB or more), several such writes at once. Run
// under ThreadSanitizer by the test command, this is also the race check of
// the process-wide state below the component.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "png/decode/inflate_ahead.h"
#include "png/pngimage.h"
#include "support/bytes.h"
#include "support/memory_stream.h"
#include "support/png_builder.h"
#include "support/png_suite.h"
#include "support/sample_image.h"

using testsupport::Bytes;
using testsupport::ReadSuiteFile;

namespace {

// Every non-interlaced image is inflated ahead on a worker thread from its
// first batch on, so that the threads the decoder starts are checked too.
const bool AheadAlways = [] {
    InflateAheadAlways = true;
    return true;
}();

struct Input {
    std::string name;
    Bytes file;
};

// The file with the value of its gAMA chunk replaced (and the CRC made
// right); empty when it has no gAMA chunk.
Bytes WithGamma(const Bytes& file, uint32_t value) {
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = testsupport::Be32(file.data() + at);
        if (std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8) == "gAMA" && length == 4) {
            Bytes body;
            testsupport::AppendBe32(body, value);
            Bytes out(file.begin(), file.begin() + long(at) + 8);
            out.insert(out.end(), body.begin(), body.end());
            testsupport::AppendBe32(out, testsupport::Crc32("gAMA", body));
            out.insert(out.end(), file.begin() + long(at) + 16, file.end());
            return out;
        }
        at += 12 + size_t(length);
    }
    return {};
}

// A width x height RGBA image (8 bits) of a pattern, with a gAMA chunk; its
// scanlines use the five filter types in turn, so that unfiltering reads
// the scanline before (large enough to be inflated ahead on a worker).
Bytes LargeRgba(uint32_t width, uint32_t height, uint32_t gamma) {
    testsupport::SampleImage image{width, height, 8, 6, {}};
    image.Samples.reserve(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t sample : {x * 7 + y, y * 3, x ^ y, (x + 2 * y) % 256}) image.Samples.push_back(uint16_t(sample & 255));
    Bytes body;
    testsupport::AppendBe32(body, gamma);
    return testsupport::PngBuilder()
        .Ihdr(width, height, 8, 6)
        .Chunk("gAMA", body)
        .ImageData(testsupport::RawImageData(image, false), {}, 1)
        .Iend()
        .Build();
}

std::vector<Input> Inputs() {
    std::vector<Input> inputs;
    // Six gAMA values over grey, RGB and palette images; images with alpha,
    // with a colour key, interlaced.
    for (const char* name : {"g03n0g16.png", "g04n2c08.png", "g05n3p04.png", "g07n0g16.png", "g10n2c08.png",
                             "g25n3p04.png", "basi6a08.png", "basn4a16.png", "tbrn2c08.png", "basi3p02.png"})
        inputs.push_back({name, ReadSuiteFile(name)});
    // Twenty-four more gAMA values.
    for (const char* name : {"g04n2c08.png", "g07n0g16.png", "g25n3p04.png"})
        for (int k = 0; k < 8; ++k) {
            const uint32_t value = 31000 + 2999 * uint32_t(inputs.size());
            inputs.push_back({std::string(name) + " gAMA " + std::to_string(value),
                              WithGamma(ReadSuiteFile(name), value)});
        }
    inputs.push_back({"1100 x 1000 RGBA", LargeRgba(1100, 1000, 50000)});
    inputs.push_back({"1024 x 1100 RGBA", LargeRgba(1024, 1100, 100000)});
    return inputs;
}

// Digests of everything the work on one image gives.
struct Result {
    size_t decoded = 0;  // colour rows and alpha rows of the image
    size_t gamma = 0;    // its gamma table
    size_t encoded = 0;  // the image written again as PNG
    size_t bitmap = 0;   // the image converted to a bitmap, as a BMP file
    size_t drawn = 0;    // the image drawn onto a 24-bit bitmap, as a BMP file
    std::string error;   // the message of an error raised
    bool operator==(const Result& o) const {
        return decoded == o.decoded && gamma == o.gamma && encoded == o.encoded && bitmap == o.bitmap &&
               drawn == o.drawn && error == o.error;
    }
};

size_t Digest(const Bytes& bytes) {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Bytes Contents(TMemoryStream& stream) { return Bytes(stream.Memory(), stream.Memory() + stream.Size()); }

Bytes BmpOf(TBitmap& bitmap) {
    TMemoryStream stream;
    bitmap.SaveToStream(&stream);
    return Contents(stream);
}

Result Work(const Bytes& file) {
    Result result;
    try {
        TPNGObject png;
        TMemoryStream in;
        testsupport::FillStream(in, file);
        png.LoadFromStream(&in);

        Bytes decoded;
        for (int32_t y = 0; y < png.PixelHeight(); ++y) {
            const uint8_t* row = png.PixelRow(y);
            decoded.insert(decoded.end(), row, row + png.HeaderChunk()->RowStride);
            if (const uint8_t* alpha = png.AlphaRow(y)) decoded.insert(decoded.end(), alpha, alpha + png.PixelWidth());
        }
        result.decoded = Digest(decoded);
        result.gamma = Digest(Bytes(png.GammaLut, png.GammaLut + 256));

        TMemoryStream out;
        png.SaveToStream(&out);
        result.encoded = Digest(Contents(out));

        TBitmap converted;
        converted.Assign(&png);
        result.bitmap = Digest(BmpOf(converted));

        TBitmap canvas;
        canvas.SetPixelFormat(pf24bit);
        canvas.SetSize(png.PixelWidth() + 6, png.PixelHeight() + 4);
        canvas.Canvas()->BrushColor = TColor(0x3080C0);
        canvas.Canvas()->FillRect(Rect(0, 0, canvas.Width(), canvas.Height()));
        canvas.Canvas()->Draw(3, 2, &png);
        result.drawn = Digest(BmpOf(canvas));
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

TEST(Threads, SeparateImagesOnSeparateThreadsGiveWhatOneThreadGives) {
    const std::vector<Input> inputs = Inputs();
    const size_t n = inputs.size();

    // Four threads, each through all the images, each starting at
    // another image so that different images meet. They run first, so that
    // they also meet every table that is built on first use.
    constexpr int kThreads = 4;
    const auto imageOf = [&](int thread, size_t k) { return (k + size_t(thread) * n / kThreads) % n; };
    std::vector<std::vector<Result>> results(kThreads, std::vector<Result>(n));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (size_t k = 0; k < n; ++k) results[t][k] = Work(inputs[imageOf(t, k)].file);
        });
    for (std::thread& thread : threads) thread.join();

    // The same work on this thread alone.
    std::vector<Result> expected;
    for (const Input& input : inputs) {
        expected.push_back(Work(input.file));
        EXPECT_EQ(expected.back().error, "") << input.name;
    }
    for (int t = 0; t < kThreads; ++t)
        for (size_t k = 0; k < n; ++k) {
            const size_t i = imageOf(t, k);
            EXPECT_TRUE(results[t][k] == expected[i]) << "thread " << t << ", " << inputs[i].name << " "
                                                      << results[t][k].error;
        }

    // The work met more gamma tables than the cache keeps (16).
    std::set<size_t> gammaTables;
    for (const Result& result : expected) gammaTables.insert(result.gamma);
    EXPECT_GT(gammaTables.size(), 20u);
}

}  // namespace
