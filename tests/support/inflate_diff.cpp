#include "support/inflate_diff.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "png/decode/block_inflate.h"
#include "png/decode/raw_inflater.h"

namespace testsupport {
namespace {

// Output beyond this is not compared (a short stream may expand 1032-fold).
constexpr size_t MaxOutput = 4 << 20;

// A small generator of the slice sizes and choices, from the control bytes.
struct Choices {
    uint32_t State;
    uint32_t Next() {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return State;
    }
    // Mostly small slices, sometimes large ones.
    int32_t Size(int32_t largest) { return 1 + int32_t(Next() % (Next() % 4 == 0 ? largest : 64)); }
};

struct Outcome {
    std::vector<uint8_t> Output;
    int Code = Z_OK;  // Z_STREAM_END, a negative zlib code, or Z_OK: input used up
};

// zlib alone, fed the slices one by one; after[i] is its output once it has
// taken slice i.
Outcome ZlibAlone(const uint8_t* stream, size_t size, const std::vector<size_t>& slices, std::vector<size_t>& after) {
    Outcome out;
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    size_t at = 0;
    std::vector<uint8_t> room(65536);
    for (size_t slice : slices) {
        zs.next_in = const_cast<uint8_t*>(stream + at);
        zs.avail_in = uInt(slice);
        at += slice;
        for (;;) {
            zs.next_out = room.data();
            zs.avail_out = uInt(room.size());
            int code = inflate(&zs, Z_NO_FLUSH);
            out.Output.insert(out.Output.end(), room.data(), zs.next_out);
            if (code == Z_BUF_ERROR) code = Z_OK;
            if (code != Z_OK) {
                out.Code = code;
                break;
            }
            if (zs.avail_out != 0 || out.Output.size() >= MaxOutput) break;
        }
        after.push_back(out.Output.size());
        if (out.Code != Z_OK || out.Output.size() >= MaxOutput) break;
    }
    (void)size;
    inflateEnd(&zs);
    return out;
}

std::string Describe(const char* who, const Outcome& a, const Outcome& b) {
    size_t first = 0;
    while (first < a.Output.size() && first < b.Output.size() && a.Output[first] == b.Output[first]) ++first;
    return std::string(who) + ": " + std::to_string(a.Output.size()) + " bytes, code " + std::to_string(a.Code) +
           "; zlib alone: " + std::to_string(b.Output.size()) + " bytes, code " + std::to_string(b.Code) +
           "; first difference at " + std::to_string(first);
}

// How the component's inflater is set up.
enum class Way { ZlibPath, Isal, IsalWholeBlocks, OwnLoop };

// The component's inflater, used as the image decoder uses it.
std::string Subject(Way way, const uint8_t* stream, const std::vector<size_t>& slices,
                    const std::vector<size_t>& zlibAfter, const Outcome& reference, uint32_t seed) {
    TRawInflater inflater(way != Way::ZlibPath);
    if (way == Way::IsalWholeBlocks) inflater.TryWholeBlocks();
    if (way == Way::OwnLoop) inflater.InflateOwnBlocks();
    Choices choices{seed | 1};
    Outcome out;
    std::vector<uint8_t> room;
    size_t taken = 0, at = 0;
    bool outputFull = false, ended = false;
    auto step = [&](bool settle) {
        const int32_t size = choices.Size(70000);
        room.resize(size_t(size));
        int32_t produced = 0;
        const int code = settle ? inflater.Settle(room.data(), size, produced) : inflater.Inflate(room.data(), size, produced);
        out.Output.insert(out.Output.end(), room.begin(), room.begin() + produced);
        inflater.OutputTaken();
        outputFull = produced == size;
        if (code != Z_OK) {
            out.Code = code;
            ended = true;
        }
        if (out.Output.size() >= MaxOutput) ended = true;
    };
    const std::string who = !inflater.UsesIsal()          ? "zlib path"
                            : way == Way::IsalWholeBlocks ? "with ISA-L and whole blocks"
                            : way == Way::OwnLoop         ? "with the own loop"
                                                          : "with ISA-L";
    while (!ended) {
        if (inflater.InputUsedUp() && !outputFull) {
            // Where the decoder would stop or read on, it may settle: then
            // the output must be zlib's after the same input.
            if (taken == slices.size() || choices.Next() % 8 == 0) {
                do step(true);
                while (!ended && outputFull);
                if (!ended && taken > 0 && out.Output.size() != zlibAfter[taken - 1])
                    return who + ": after settling at slice " + std::to_string(taken) + ", " +
                           std::to_string(out.Output.size()) + " bytes; zlib alone: " +
                           std::to_string(zlibAfter[taken - 1]);
                if (ended || taken == slices.size()) break;
            }
            const size_t slice = slices[taken++];
            std::memcpy(inflater.InputSpace(int32_t(slice)), stream + at, slice);
            inflater.InputAdded(int32_t(slice));
            at += slice;
        }
        step(false);
    }
    const size_t compared = std::min(out.Output.size(), MaxOutput);
    out.Output.resize(compared);
    Outcome expected = reference;
    if (expected.Output.size() > MaxOutput || compared == MaxOutput) {
        expected.Output.resize(std::min(expected.Output.size(), compared));
        expected.Code = out.Code = Z_OK;  // cut short: the verdicts lie beyond
    }
    if (out.Output != expected.Output || out.Code != expected.Code) return Describe(who.c_str(), out, expected);
    return "";
}

// The whole-block inflater alone, block after block on the whole stream,
// against zlib stopping at each block's end: each block it gives must be
// zlib's to the bit and the byte. (It may decline a block zlib accepts;
// the inflater then goes on another way.)
std::string WholeBlocksDifference(const uint8_t* stream, size_t size, size_t zlibOutput) {
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    // Room for all zlib gives, and for more of a block zlib would reject.
    const size_t room = std::min(zlibOutput + 65536, MaxOutput);
    std::vector<uint8_t> expected(room), out(room);
    zs.next_in = const_cast<uint8_t*>(stream);
    zs.avail_in = uInt(size);
    zs.next_out = expected.data();
    zs.avail_out = uInt(expected.size());
    uint64_t bit = 0;
    size_t produced = 0;
    std::string difference;
    for (int block = 0; difference.empty(); ++block) {
        TWholeBlock whole;
        if (!InflateWholeBlock(stream, int64_t(size), bit, out.data() + produced, int32_t(out.size() - produced),
                               int32_t(produced), whole))
            break;
        // zlib to the end of the same block (Z_BLOCK stops there).
        int code = inflate(&zs, Z_BLOCK);
        const uint64_t zlibBit = uint64_t(zs.total_in) * 8 - uint64_t(zs.data_type & 63);
        const std::string at = "whole block " + std::to_string(block) + " at bit " + std::to_string(bit) + ": ";
        if ((code != Z_OK && code != Z_STREAM_END) || !(zs.data_type & 128))
            difference = at + "zlib stops inside it, code " + std::to_string(code);
        else if (zlibBit != whole.EndBit)
            difference = at + "ends at bit " + std::to_string(whole.EndBit) + ", zlib's at " + std::to_string(zlibBit);
        else if (zs.total_out != produced + size_t(whole.Produced) ||
                 std::memcmp(out.data() + produced, expected.data() + produced, size_t(whole.Produced)) != 0)
            difference = at + "other bytes than zlib's";
        else if (whole.Final != ((zs.data_type & 64) != 0))
            difference = at + "final-block bit read otherwise";
        produced += size_t(whole.Produced);
        bit = whole.EndBit;
        if (whole.Final) break;
    }
    inflateEnd(&zs);
    return difference;
}

}  // namespace

std::string InflateDifference(const uint8_t* data, size_t size) {
    if (size < 4) return "";
    uint32_t seed;
    std::memcpy(&seed, data, 4);
    const uint8_t* stream = data + 4;
    size -= 4;
    Choices choices{seed | 1};
    std::vector<size_t> slices;
    for (size_t at = 0; at < size;) {
        const size_t slice = std::min(size - at, size_t(choices.Size(65535)));
        slices.push_back(slice);
        at += slice;
    }
    std::vector<size_t> zlibAfter;
    const Outcome reference = ZlibAlone(stream, size, slices, zlibAfter);
    // Slices beyond zlib's verdict are still handed over where asked for.
    while (zlibAfter.size() < slices.size()) zlibAfter.push_back(reference.Output.size());
    for (Way way : {Way::IsalWholeBlocks, Way::Isal, Way::OwnLoop, Way::ZlibPath}) {
        const std::string difference = Subject(way, stream, slices, zlibAfter, reference, seed * 2654435761u);
        if (!difference.empty()) return difference;
    }
    return WholeBlocksDifference(stream, size, reference.Output.size());
}

}  // namespace testsupport
