/*
 * Turns arbitrary bytes into writer settings and a PNG file, then takes that file through the
 * component and back. ByteSource deals out the bytes in the order the code asks for them, so that
 * order is the input format: six bytes of settings, then whatever ChosenImage draws.
 * WriteRoundTrip checks in stages and returns a message at the first failure: the made file by
 * libpng, the component's reading of it, the chunks of the written file, and that file read again
 * by libpng and by the component.
 */
#include "support/write_round_trip.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "png/pngimage.h"
#include "support/chunk_parser.h"
#include "support/color_formats.h"
#include "support/libpng_compare.h"
#include "support/libpng_reader.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/png_io.h"
#include "support/sample_image.h"
#include "support/shown_image.h"
#include "support/storage_view.h"

namespace testsupport {

namespace {

// The input's bytes one at a time, then pseudo-random ones once it is used up.
class ByteSource {
public:
    ByteSource(const uint8_t* data, size_t size) : Data_(data), Size_(size) {}

    // Past the end of the input the bytes come from a xorshift generator with a fixed start, so an
    // empty or short input still yields a full image, and the same one on each run. The start must
    // not be 0, since the shifts and XORs would then give 0 for ever.
    uint8_t Byte() {
        if (At_ < Size_) return Data_[At_++];
        State_ ^= State_ << 13;
        State_ ^= State_ >> 17;
        State_ ^= State_ << 5;
        return uint8_t(State_ >> 24);
    }
    bool Flag() { return Byte() & 1; }
    // A number from 0 to limit - 1, from as few bytes as the limit needs.
    uint32_t Below(uint32_t limit) {
        // A limit of 256 takes one byte, 65536 two, and 390000 three: the bytes 1, 2, 3 then make
        // 66051. The remainder brings larger values into range, so the limit must not be 0.
        uint32_t value = Byte();
        if (limit > 1u << 8) value = value << 8 | Byte();
        if (limit > 1u << 16) value = value << 8 | Byte();
        return value % limit;
    }
    uint16_t Sample(int bitDepth) {
        const uint16_t high = Byte();
        // Depths below 16 use one byte and keep its low bits: at depth 2, 0xB7 becomes 3. At 16
        // the first byte is the high one.
        return bitDepth == 16 ? uint16_t(high << 8 | Byte()) : uint16_t(high & ((1u << bitDepth) - 1));
    }
    // Letters (keywords; at least two, since a tEXt payload of 2 bytes
    // leaves the chunk's fields as they were), or any bytes but NUL (texts,
    // at least `least` of them).
    std::string Keyword() {
        std::string text(2 + Below(19), 'a');
        for (char& c : text) c = char('a' + Below(26));
        return text;
    }
    std::string Text(uint32_t least = 0) {
        std::string text(least + Below(100), ' ');
        for (char& c : text) c = char(1 + Below(255));
        return text;
    }

private:
    const uint8_t* Data_;
    size_t Size_;
    size_t At_ = 0;
    uint32_t State_ = 2463534242u;
};

// Filters may be any byte, Level is 0 to 9, Interlace 0 or 1, and MaxIdatBytes below 1 MiB, 0
// included.
struct Settings {
    uint8_t Filters = 0, Level = 0, Interlace = 0;
    uint32_t MaxIdatBytes = 0;
};

Bytes Frame(const std::string& type, const Bytes& data) { return PngBuilder(false).Chunk(type, data).Build(); }

Bytes TextData(const std::string& keyword, const std::string& text) {
    Bytes data(keyword.begin(), keyword.end());
    data.push_back(0);
    data.insert(data.end(), text.begin(), text.end());
    return data;
}

// The image the bytes choose, as a PNG file.
Bytes ChosenImage(ByteSource& in, bool largeImages) {
    // The draws from here on depend on one another: the format decides how many bytes the palette,
    // the transparency and the samples take. Moving, adding or dropping a draw gives every later
    // byte another meaning, so a kept input would then stand for another image.
    const ColorFormat format = AllFormats[in.Below(uint32_t(std::size(AllFormats)))];
    SampleImage image;
    image.ColorType = format.ColorType;
    image.BitDepth = format.BitDepth;
    // Now and then an image whose data fills more than one IDAT chunk, and
    // rarely one large enough to be deflated in blocks on several threads:
    // 1 to 2.3 MiB of data, widened for pixels of fewer than 24 bits.
    const uint32_t size = in.Below(256);
    const bool large = largeImages && size == 0;
    // Without large images a size of 0 falls in with 1 to 32, so 33 of the 256 values allow sides
    // of up to 256 pixels.
    const uint32_t most = size <= 32 ? 256 : 64;
    const int pixelBits = image.Channels() * image.BitDepth;
    // Makes up for narrow pixels. At 1 bit the factor is 32, so the least width is 512 * 32 =
    // 16384 pixels, or 2048 bytes a row, and 512 such rows come to 1 MiB.
    const uint32_t widen = pixelBits >= 24 ? 1 : uint32_t(32 / pixelBits);
    image.Width = large ? (512 + in.Below(256)) * widen : 1 + in.Below(most);
    image.Height = large ? 512 + in.Below(256) : 1 + in.Below(most);
    const bool adam7 = in.Flag();

    // Chunks to go ahead of the image data and behind it. The standard wants gAMA before PLTE, and
    // tRNS after PLTE but before IDAT, so the blocks below must keep their order.
    Bytes before, after;
    if (in.Flag()) before = Frame("gAMA", GamaBody(10000 + in.Below(390000)));
    uint32_t entries = 0;
    if (image.ColorType == 3) {
        // At least one entry and at most what the depth can index. The samples are later reduced
        // by this count, so that no pixel points past the palette.
        entries = 1 + in.Below(1u << image.BitDepth);
        Bytes palette(3 * entries);
        for (uint8_t& b : palette) b = in.Byte();
        const Bytes frame = Frame("PLTE", palette);
        before.insert(before.end(), frame.begin(), frame.end());
    }
    // Colour types 4 and 6 have an alpha channel, and the standard forbids a tRNS chunk beside it.
    if (image.ColorType != 4 && image.ColorType != 6 && in.Flag()) {
        Bytes transparency;
        if (image.ColorType == 3) {
            // The chunk may hold fewer alpha values than the palette has entries, but not more;
            // entries without one are opaque.
            transparency.resize(1 + in.Below(entries));
            for (uint8_t& b : transparency) b = in.Byte();
        } else {
            // The key is one 16-bit number per channel, even for shallow samples; Sample keeps it
            // within the range of the bit depth.
            for (int c = 0; c < image.Channels(); ++c) AppendBe16(transparency, in.Sample(image.BitDepth));
        }
        const Bytes frame = Frame("tRNS", transparency);
        before.insert(before.end(), frame.begin(), frame.end());
    }
    if (in.Flag()) {
        Bytes time;
        AppendBe16(time, uint16_t(in.Below(65536)));
        // Month, day, hour, minute and second. The second may be 60, which the standard allows for
        // leap seconds.
        time.insert(time.end(), {uint8_t(1 + in.Below(12)), uint8_t(1 + in.Below(31)), uint8_t(in.Below(24)),
                                 uint8_t(in.Below(60)), uint8_t(in.Below(61))});
        const Bytes frame = Frame("tIME", time);
        before.insert(before.end(), frame.begin(), frame.end());
    }
    if (in.Flag()) {
        const Bytes frame = Frame("tEXt", TextData(in.Keyword(), in.Text()));
        Bytes& place = in.Flag() ? after : before;
        place.insert(place.end(), frame.begin(), frame.end());
    }
    if (in.Flag()) {
        // TextData with an empty text ends in the NUL after the keyword, so the method byte and
        // the compressed text can follow directly.
        Bytes data = TextData(in.Keyword(), "");
        data.push_back(0);  // the compression method
        const std::string text = in.Text(1);  // an empty text is written as one blank
        const Bytes packed = Compress(Bytes(text.begin(), text.end()));
        data.insert(data.end(), packed.begin(), packed.end());
        const Bytes frame = Frame("zTXt", data);
        Bytes& place = in.Flag() ? after : before;
        place.insert(place.end(), frame.begin(), frame.end());
    }
    std::vector<size_t> pieces(in.Below(4));
    for (size_t& piece : pieces) piece = in.Below(4096);

    image.Samples.resize(size_t(image.Width) * image.Height * image.Channels());
    // For palette images the index is taken modulo the number of entries: with 5 entries at depth
    // 4, a drawn 13 becomes 3.
    for (uint16_t& sample : image.Samples)
        sample = image.ColorType == 3 ? uint16_t(in.Sample(image.BitDepth) % entries) : in.Sample(image.BitDepth);
    // A large image's rows are now and then all alike: data that compresses
    // so well that zlib takes its blocks, where random samples go to
    // libdeflate.
    if (large && in.Flag()) {
        // Samples are stored one per element, not packed, so a row is width times channels
        // elements whatever the bit depth. The first row is copied over each later one.
        const size_t row = size_t(image.Width) * image.Channels();
        for (size_t at = row; at < image.Samples.size(); at += row)
            std::copy(image.Samples.begin(), image.Samples.begin() + row, image.Samples.begin() + at);
    }
    // The filter types, 0 to 4, are drawn after the samples, so they change with the number of
    // bytes these used.
    const Bytes raw = RawImageData(image, adam7, [&in](int) { return uint8_t(in.Below(5)); });
    return PngBuilder()
        .Ihdr(image.Width, image.Height, image.BitDepth, image.ColorType, adam7 ? 1 : 0)
        .Raw(before)
        .ImageData(raw, pieces)
        .Raw(after)
        .Iend()
        .Build();
}

std::string Warnings(const LibpngImage& image) {
    std::string all;
    for (const std::string& warning : image.Warnings) all += warning + "; ";
    return all;
}

}  // namespace

std::string WriteRoundTrip(const uint8_t* data, size_t size, bool largeImages) {
    ByteSource in(data, size);
    Settings settings;
    settings.Filters = in.Byte();
    settings.Level = uint8_t(in.Below(10));
    settings.Interlace = uint8_t(in.Flag());
    settings.MaxIdatBytes = in.Below(1u << 20);
    const Bytes source = ChosenImage(in, largeImages);

    // Tests the generator before the component: a file that libpng refuses or warns about is a
    // mistake in ChosenImage, and nothing after it would mean much.
    const LibpngImage sourceByLibpng = ReadWithLibpng(source);
    if (!sourceByLibpng.Ok || !sourceByLibpng.Warnings.empty())
        return "libpng finds fault with the file made: " + sourceByLibpng.Error + Warnings(sourceByLibpng);
    TPNGObject png;
    std::string message;
    const std::string readKind = ReadError(png, source, &message);
    if (readKind != "none") return "the component refuses the file made: " + readKind + ": " + message;
    std::string difference = ImageDifference(png, sourceByLibpng, GammaOf(source));
    if (!difference.empty()) return "read unlike libpng: " + difference;
    // Worked out from the source file, not from the component's object, so that the transparency
    // check near the end has an independent reference.
    const ShownImage before = ShowImage(source);

    png.EncodeFilters = settings.Filters;
    png.DeflateLevel = settings.Level;
    png.InterlaceOnWrite = settings.Interlace;
    png.SetMaxIdatBytes(settings.MaxIdatBytes);
    Bytes written;
    const std::string writeKind = ErrorKindOf([&] { written = WritePng(png); }, &message);
    if (writeKind != "none") return "the write fails: " + writeKind + ": " + message;

    bool complete = false;
    // The chunks are examined before any decoder sees the file, so that a framing error is
    // reported as such and not as a decoding failure.
    const std::vector<ChunkRecord> chunks = ParseChunks(written, &complete);
    if (!complete) return "the written file is cut short";
    for (const ChunkRecord& chunk : chunks)
        if (!chunk.CrcOk) return "the written " + chunk.Type + " chunk has a wrong CRC";
    const std::vector<ChunkRecord> sourceChunks = ParseChunks(source);
    if (ChunkSequence(chunks) != ChunkSequence(sourceChunks)) return "the chunks are not those read, in order";
    const auto ancillary = AncillaryContent(chunks), sourceAncillary = AncillaryContent(sourceChunks);
    for (size_t i = 0; i < ancillary.size() && i < sourceAncillary.size(); ++i)
        if (ancillary[i] != sourceAncillary[i])
            return "the " + ancillary[i].first + " chunk changed (" + std::to_string(sourceAncillary[i].second.size()) +
                   " bytes to " + std::to_string(ancillary[i].second.size()) + ")";
    const std::vector<uint32_t> lengths = IdatLengths(chunks);
    // The length is compared with the value the object holds after SetMaxIdatBytes, not with the
    // one drawn. With 8192, 20000 bytes of compressed data must come as 8192, 8192 and 3616.
    // Writing i + 1 < size keeps the test right for an empty list, where size - 1 would wrap
    // round.
    for (size_t i = 0; i + 1 < lengths.size(); ++i)
        if (lengths[i] != png.MaxIdatBytes) return "an IDAT chunk but the last is not MaxIdatBytes long";
    if (lengths.empty() || lengths.back() == 0 || lengths.back() > png.MaxIdatBytes)
        return "the last IDAT chunk is empty or too long";

    const LibpngImage writtenByLibpng = ReadWithLibpng(written);
    if (!writtenByLibpng.Ok || !writtenByLibpng.Warnings.empty())
        return "libpng finds fault with the written file: " + writtenByLibpng.Error + Warnings(writtenByLibpng);
    // 2-bit images are written at the 4 bits the storage holds them in.
    const int depth = sourceByLibpng.BitDepth == 2 ? 4 : sourceByLibpng.BitDepth;
    if (writtenByLibpng.Width != sourceByLibpng.Width || writtenByLibpng.Height != sourceByLibpng.Height ||
        writtenByLibpng.ColorType != sourceByLibpng.ColorType || writtenByLibpng.BitDepth != depth ||
        writtenByLibpng.Interlace != settings.Interlace)
        return "the written header is " + std::to_string(writtenByLibpng.Width) + "x" +
               std::to_string(writtenByLibpng.Height) + " type " + std::to_string(writtenByLibpng.ColorType) +
               " depth " + std::to_string(writtenByLibpng.BitDepth) + " interlace " +
               std::to_string(writtenByLibpng.Interlace) + ", not the one expected";
    if (writtenByLibpng.PaletteAlpha != sourceByLibpng.PaletteAlpha) return "the palette's alpha changed";

    // A second object reads the written file, so the first one still holds the stored image from
    // the source for the comparison at the end.
    std::unique_ptr<TPNGObject> reread = std::make_unique<TPNGObject>();
    const std::string rereadKind = ReadError(*reread, written, &message);
    if (rereadKind != "none") return "the component refuses what it wrote: " + rereadKind + ": " + message;
    // Both sides now come from the written file, its gamma included; the link back to the source
    // is made by the two checks that follow.
    difference = ImageDifference(*reread, writtenByLibpng, GammaOf(written));
    if (!difference.empty()) return "the written file read unlike libpng: " + difference;
    difference = TransparencyDifference(before, written);
    if (!difference.empty()) return "transparency: " + difference;
    const ::testing::AssertionResult same = SameStoredImage(png, *reread);
    if (!same) return std::string("read back: ") + same.message();
    return "";
}

}  // namespace testsupport
