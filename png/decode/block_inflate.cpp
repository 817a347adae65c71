// The component's own inflating loop (see block_inflate.h).
#include "png/decode/block_inflate.h"

#include <algorithm>
#include <cstring>

#include "png/decode/bit_reader.h"
#include "png/decode/block_header.h"

namespace {

using TStop = TBlockInflater::TStop;

// The entry of the next code in the table with `root` index bits.
inline uint32_t NextEntry(TBitReader& in, const uint32_t* table, int root) {
    uint32_t entry = table[in.Peek(root)];
    if (KindOf(entry) == ekSubtable) {
        in.Drop(root);
        entry = table[ValueOf(entry) + in.Peek(int(ExtraOf(entry)))];
    }
    in.Drop(int(BitsOf(entry)));
    return entry;
}

// Copies a match of `length` bytes from `distance` bytes back; end is the
// end of the room. Where the room goes on 8 bytes past the match, the
// copy goes in steps of 8 bytes and may write up to 7 bytes beyond it
// (written again by what follows).
inline uint8_t* CopyMatch(uint8_t* out, const uint8_t* end, uint32_t distance, uint32_t length) {
    const uint8_t* from = out - distance;
    uint8_t* const stop = out + length;
    if (end - stop >= 8) {
        if (distance >= 8) {
            do {
                std::memcpy(out, from, 8);
                out += 8;
                from += 8;
            } while (out < stop);
            return stop;
        }
        if (distance == 1) {
            const uint64_t run = 0x0101010101010101u * *from;
            do {
                std::memcpy(out, &run, 8);
                out += 8;
            } while (out < stop);
            return stop;
        }
    }
    while (out < stop) *out++ = *from++;
    return stop;
}

// ---------------------------------------------------------------- fast loop
// The fast loop runs while every refill of the bit buffer can load 8 bytes
// of input (an iteration refills up to three times, each moving on up to 7
// bytes) and the room holds what an iteration can write (two literals and
// the longest match).
constexpr int64_t FastInputMargin = 8 + 7 + 7;
constexpr int64_t FastOutputMargin = 2 + 258;

// Fills the bit buffer from the next 8 bytes of input: at least 56 bits are
// held after. Only the low byte of `bits` counts (see FastCodes).
inline void Refill(uint64_t& hold, uint32_t& bits, const uint8_t*& in) {
    uint64_t more;
    std::memcpy(&more, in, 8);
    hold |= more << uint8_t(bits);
    in += 7 - (uint8_t(bits) >> 3);
    bits |= 56;
}

// The bulk of a block's codes, with the reader's state in registers. A
// literal takes a chain of three steps (the table entry looked up, the
// bits dropped, the next index masked), and the loop keeps anything else
// off it: the next entry is looked up before the buffer is refilled (the
// bits of its index are held already), and the bits taken are subtracted
// from the count as whole entries, whose low byte is the count, so that
// only the count's low byte is right, and only it is read. True where the
// loop met the block's end or something to refuse (stop says which);
// false where it leaves the rest to the careful loop.
bool FastCodes(TBitReader& reader, const TBlockTables& tables, uint8_t*& next, uint8_t* end, const uint8_t* floor,
               TStop& stop) {
    const TBitReader::TState state = reader.State();
    // Three literals of up to 15 bits leave 11 bits of the 56: enough for
    // the next entry's index.
    if (state.Bits < tables.LiteralRoot || state.Bits > 63) return false;
    const uint8_t* in = state.Next;
    const uint8_t* const inEnd = reader.End();
    uint64_t hold = state.Hold;
    uint32_t bits = uint32_t(state.Bits);
    uint8_t* o = next;
    const uint32_t* const literals = tables.LiteralLength;
    const uint32_t* const distances = tables.Distance;
    const int root = tables.LiteralRoot;
    const uint32_t literalMask = (1u << root) - 1;
    constexpr uint32_t distanceMask = (1u << DistanceRoot) - 1;
    bool met = false;
    uint32_t entry = literals[hold & literalMask];
    while (inEnd - in >= FastInputMargin && end - o >= FastOutputMargin) {
        Refill(hold, bits, in);
        if (IsLiteral(entry)) {
            hold >>= uint8_t(entry);
            bits -= entry;
            *o++ = uint8_t(ValueOf(entry));
            entry = literals[hold & literalMask];
            if (IsLiteral(entry)) {
                hold >>= uint8_t(entry);
                bits -= entry;
                *o++ = uint8_t(ValueOf(entry));
                entry = literals[hold & literalMask];
                if (IsLiteral(entry)) {
                    hold >>= uint8_t(entry);
                    bits -= entry;
                    *o++ = uint8_t(ValueOf(entry));
                    entry = literals[hold & literalMask];
                    continue;
                }
            }
            // A length, a distance and their extra bits take up to 48 bits.
            if (uint8_t(bits) < 48) Refill(hold, bits, in);
        }
        if (KindOf(entry) == ekSubtable) {
            hold >>= root;
            bits -= uint32_t(root);
            entry = literals[ValueOf(entry) + (uint32_t(hold) & ((1u << ExtraOf(entry)) - 1))];
        }
        hold >>= uint8_t(entry);
        bits -= uint8_t(entry);
        const uint32_t kind = KindOf(entry);
        if (kind == ekLiteral) {
            *o++ = uint8_t(ValueOf(entry));
        } else if (kind == ekLength) {
            const uint32_t lengthExtra = ExtraOf(entry);
            const uint32_t length = ValueOf(entry) + (uint32_t(hold) & ((1u << lengthExtra) - 1));
            hold >>= lengthExtra;
            bits -= lengthExtra;
            uint32_t code = distances[hold & distanceMask];
            if (KindOf(code) == ekSubtable) {
                hold >>= DistanceRoot;
                bits -= DistanceRoot;
                code = distances[ValueOf(code) + (uint32_t(hold) & ((1u << ExtraOf(code)) - 1))];
            }
            hold >>= uint8_t(code);
            bits -= uint8_t(code);
            const uint32_t distanceExtra = ExtraOf(code);
            const uint32_t distance = ValueOf(code) + (uint32_t(hold) & ((1u << distanceExtra) - 1));
            hold >>= distanceExtra;
            bits -= distanceExtra;
            if (KindOf(code) != ekDistance || distance > uint32_t(o - floor)) {
                stop = TBlockInflater::bsRefused;
                met = true;
                break;
            }
            o = CopyMatch(o, end, distance, length);
        } else {
            stop = kind == ekEndOfBlock ? TBlockInflater::bsEnded : TBlockInflater::bsRefused;
            met = true;
            break;
        }
        if (uint8_t(bits) < root) Refill(hold, bits, in);
        entry = literals[hold & literalMask];
    }
    reader.SetState({in, hold, int(uint8_t(bits))});
    next = o;
    return met;
}

// ---------------------------------------------------------------- careful loop
// The codes near the end of the input or of the room, one symbol at a
// time: a symbol whose bits are not all in the input, or whose output does
// not fit, is left whole for the next call. Bits beyond the input read as
// 0 until then.
TStop CarefulCodes(TBitReader& in, const TBlockTables& tables, uint8_t*& next, uint8_t* end, const uint8_t* floor) {
    uint8_t* o = next;
    TStop stop;
    for (;;) {
        const TBitReader before = in;
        // A length, a distance and their extra bits take up to 48 bits.
        if (in.Held() < 48) in.Fill();
        const uint32_t entry = NextEntry(in, tables.LiteralLength, tables.LiteralRoot);
        const uint32_t kind = KindOf(entry);
        uint32_t length = 0, distance = 0;
        bool refused = false;
        if (kind == ekLength) {
            length = ValueOf(entry) + in.Take(int(ExtraOf(entry)));
            const uint32_t code = NextEntry(in, tables.Distance, DistanceRoot);
            distance = ValueOf(code) + in.Take(int(ExtraOf(code)));
            refused = KindOf(code) != ekDistance;
        }
        // Only once all its bits are in hand is a symbol judged.
        if (in.Held() < 0) {
            in = before;
            stop = TBlockInflater::bsNeedInput;
            break;
        }
        if (kind == ekLiteral) {
            if (o == end) {
                in = before;
                stop = TBlockInflater::bsNeedRoom;
                break;
            }
            *o++ = uint8_t(ValueOf(entry));
            continue;
        }
        if (kind != ekLength || refused || distance > uint32_t(o - floor)) {
            stop = kind == ekEndOfBlock ? TBlockInflater::bsEnded : TBlockInflater::bsRefused;
            break;
        }
        if (length > uint32_t(end - o)) {
            in = before;
            stop = TBlockInflater::bsNeedRoom;
            break;
        }
        o = CopyMatch(o, end, distance, length);
    }
    next = o;
    return stop;
}

}  // namespace

bool TBlockInflater::Start(const uint8_t* input, int64_t bytes, uint64_t bit, int literalRoot) {
    if (int64_t(bit / 8) >= bytes) return false;
    TBitReader in(input, bytes, bit);
    TBlockHeader header;
    if (!ReadAcceptedHeader(in, &header)) return false;
    Type_ = header.Type;
    if (Type_ == 0) StoredLeft_ = header.StoredBytes;
    if (Type_ == 1) Codes_ = &FixedBlockTables(literalRoot);
    if (Type_ == 2) {
        if (!BuildBlockTables(header, literalRoot, Tables_)) return false;
        Codes_ = &Tables_;
    }
    Final_ = (input[bit / 8] >> (bit % 8)) & 1;
    Bit_ = in.Position();
    return true;
}

TStop TBlockInflater::Inflate(const uint8_t* input, int64_t bytes, uint8_t* out, int32_t room, int32_t behind,
                              int32_t& produced) {
    produced = 0;
    const int64_t at = int64_t(Bit_ / 8);
    if (Type_ == 0) {
        // Stored bytes are copied as far as the input and the room go (a
        // stored block starts on a byte).
        const int64_t held = std::max<int64_t>(bytes - at, 0);
        const int64_t count = std::min<int64_t>({int64_t(StoredLeft_), held, int64_t(room)});
        std::memcpy(out, input + at, size_t(count));
        produced = int32_t(count);
        Bit_ += uint64_t(count) * 8;
        StoredLeft_ -= uint32_t(count);
        if (StoredLeft_ == 0) return bsEnded;
        return count == held ? bsNeedInput : bsNeedRoom;
    }
    if (at >= bytes) return bsNeedInput;
    TBitReader in(input, bytes, Bit_);
    in.Fill();
    uint8_t* o = out;
    TStop stop;
    if (!FastCodes(in, *Codes_, o, out + room, out - behind, stop))
        stop = CarefulCodes(in, *Codes_, o, out + room, out - behind);
    produced = int32_t(o - out);
    Bit_ = in.Position();
    return stop;
}

bool InflateWholeBlock(const uint8_t* input, int64_t inputBytes, uint64_t bit, uint8_t* out, int32_t room,
                       int32_t behind, TWholeBlock& block) {
    TBlockInflater inflater;
    if (!inflater.Start(input, inputBytes, bit, ShortBlockRoot)) return false;
    int32_t produced = 0;
    if (inflater.Inflate(input, inputBytes, out, room, behind, produced) != TBlockInflater::bsEnded) return false;
    block.Produced = produced;
    block.EndBit = inflater.Bit();
    block.Final = inflater.Final();
    return true;
}
