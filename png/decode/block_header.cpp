// The quick check of a deflate block header against zlib's rules (see
// block_header.h).
#include "png/decode/block_header.h"

namespace {

// Reads the input from a bit on, lowest bit first.
class TBitReader {
public:
    TBitReader(const uint8_t* data, int64_t bytes, uint64_t bit)
        : Next_(data + bit / 8 + 1), End_(data + bytes), Hold_(data[bit / 8] >> (bit % 8)), Bits_(8 - int(bit % 8)) {}

    // At least n (up to 56) bits are held; false where the input ends
    // first.
    bool Need(int n) {
        while (Bits_ < n) {
            if (Next_ == End_) return false;
            Hold_ |= uint64_t(*Next_++) << Bits_;
            Bits_ += 8;
        }
        return true;
    }
    // Fills the hold as far as the input allows; the bits held.
    int Fill() {
        while (Bits_ <= 48 && Next_ != End_) {
            Hold_ |= uint64_t(*Next_++) << Bits_;
            Bits_ += 8;
        }
        return Bits_;
    }
    uint32_t Peek(int n) const { return uint32_t(Hold_) & ((1u << n) - 1); }
    void Drop(int n) {
        Hold_ >>= n;
        Bits_ -= n;
    }
    // Takes n bits (Need(n) first).
    uint32_t Take(int n) {
        const uint32_t value = Peek(n);
        Drop(n);
        return value;
    }
    // Drops the bits up to the next byte boundary.
    void Align() { Drop(Bits_ % 8); }

private:
    const uint8_t* Next_;
    const uint8_t* End_;
    uint64_t Hold_;
    int Bits_;
};

// Which incomplete code sets pass, as zlib has it.
enum class TIncomplete {
    Never,             // the code-length code
    SingleOneBit,      // literals/lengths: a single code of one bit
    SingleOneBitOrNone // distances: that, or no code at all
};

// Whether zlib accepts the code lengths (0 to 15) of a code set: never
// over-subscribed; complete unless the rule allows otherwise.
bool CodeSetAccepted(const uint8_t* lengths, int count, TIncomplete rule) {
    int perLength[16] = {};
    for (int i = 0; i < count; ++i) ++perLength[lengths[i]];
    int longest = 0;
    int32_t left = 1;  // codes still free at the current length
    for (int length = 1; length < 16; ++length) {
        left = 2 * left - perLength[length];
        if (left < 0) return false;
        if (perLength[length]) longest = length;
    }
    if (left == 0) return true;
    if (longest == 0) return rule == TIncomplete::SingleOneBitOrNone;
    return rule != TIncomplete::Never && longest == 1;
}

// Reverses the lowest n bits of code (Huffman codes are sent from their
// highest bit).
uint32_t Reversed(uint32_t code, int n) {
    uint32_t out = 0;
    for (int i = 0; i < n; ++i) out |= ((code >> i) & 1u) << (n - 1 - i);
    return out;
}

// The code lengths and code sets of a dynamic block's header, the three
// counts already read.
bool DynamicHeaderAccepted(TBitReader& in, int literals, int distances, int lengthCodes) {
    static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t clLengths[19] = {};
    for (int i = 0; i < lengthCodes; ++i) {
        if (!in.Need(3)) return false;
        clLengths[order[i]] = uint8_t(in.Take(3));
    }
    if (!CodeSetAccepted(clLengths, 19, TIncomplete::Never)) return false;
    // The complete code-length code as a table of 7 bits: symbol and length
    // for each bit string.
    uint8_t symbol[128], length[128];
    uint32_t next[8] = {};
    {
        int perLength[8] = {};
        for (uint8_t l : clLengths) ++perLength[l];
        perLength[0] = 0;
        uint32_t code = 0;
        for (int l = 1; l < 8; ++l) next[l] = code = (code + uint32_t(perLength[l - 1])) << 1;
    }
    for (int s = 0; s < 19; ++s) {
        const int l = clLengths[s];
        if (l == 0) continue;
        for (uint32_t i = Reversed(next[l]++, l); i < 128; i += 1u << l) {
            symbol[i] = uint8_t(s);
            length[i] = uint8_t(l);
        }
    }
    uint8_t lengths[286 + 30];
    const int total = literals + distances;
    for (int have = 0; have < total;) {
        const int held = in.Fill();
        const uint32_t bits = in.Peek(7) & ((1u << (held < 7 ? held : 7)) - 1);
        const int l = length[bits];
        if (l > held) return false;
        in.Drop(l);
        const int s = symbol[bits];
        if (s < 16) {
            lengths[have++] = uint8_t(s);
            continue;
        }
        int repeated = 0, times;
        if (s == 16) {
            if (have == 0 || !in.Need(2)) return false;
            repeated = lengths[have - 1];
            times = 3 + int(in.Take(2));
        } else if (s == 17) {
            if (!in.Need(3)) return false;
            times = 3 + int(in.Take(3));
        } else {
            if (!in.Need(7)) return false;
            times = 11 + int(in.Take(7));
        }
        if (have + times > total) return false;
        while (times--) lengths[have++] = uint8_t(repeated);
    }
    return lengths[256] != 0 && CodeSetAccepted(lengths, literals, TIncomplete::SingleOneBit) &&
           CodeSetAccepted(lengths + literals, distances, TIncomplete::SingleOneBitOrNone);
}

}  // namespace

bool BlockHeaderAccepted(const uint8_t* data, int64_t bytes, uint64_t bit) {
    if (int64_t(bit / 8) >= bytes) return false;
    TBitReader in(data, bytes, bit);
    if (!in.Need(3)) return false;
    in.Drop(1);  // the final-block bit
    switch (in.Take(2)) {
        case 0: {
            in.Align();
            if (!in.Need(32)) return false;
            const uint32_t length = in.Take(16);
            return length == (in.Take(16) ^ 0xFFFFu);
        }
        case 1: return true;
        case 2: {
            if (!in.Need(14)) return false;
            const int literals = 257 + int(in.Take(5));
            const int distances = 1 + int(in.Take(5));
            const int lengthCodes = 4 + int(in.Take(4));
            if (literals > 286 || distances > 30) return false;
            return DynamicHeaderAccepted(in, literals, distances, lengthCodes);
        }
        default: return false;
    }
}
