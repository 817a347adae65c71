// The quick check of a deflate block header against zlib's rules (see
// block_header.h).
#include "png/decode/block_header.h"

#include <cstring>

#include "png/decode/bit_reader.h"

namespace {

// Which incomplete code sets pass, as zlib has it.
enum class TIncomplete {
    Never,              // the code-length code
    SingleOneBit,       // literals/lengths: a single code of one bit
    SingleOneBitOrNone  // distances: that, or no code at all
};

// Whether zlib accepts a code set with perLength[l] codes of each length l
// (1 to 15; perLength[0] is not read): never over-subscribed; complete
// unless the rule allows otherwise.
bool CodeSetAccepted(const int* perLength, TIncomplete rule) {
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

// Reverses the lowest n (up to 7) bits of code (Huffman codes are sent from
// their highest bit).
uint32_t Reversed(uint32_t code, int n) {
    static const uint8_t reversed4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    return uint32_t(reversed4[code & 15] << 3 | reversed4[code >> 4] >> 1) >> (7 - n);
}

// Keeps symbol `have` of the header's lengths (a literal/length symbol
// below `literals`, a distance symbol after) as the position-th of its set
// with the length `length`.
inline void Append(TBlockHeader* header, int have, int literals, int length, int position) {
    if (have < literals)
        header->LiteralsByLength[length][position] = uint16_t(have);
    else
        header->DistancesByLength[length][position] = uint16_t(have - literals);
}

// The code lengths and code sets of a dynamic block's header, the three
// counts already read; the codes kept in header where Keep.
template <bool Keep>
bool DynamicHeaderAccepted(TBitReader& in, int literals, int distances, int lengthCodes, TBlockHeader* header) {
    static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t clLengths[19] = {};
    int perLength[16] = {};
    for (int i = 0; i < lengthCodes; ++i) {
        if (!in.Need(3)) return false;
        const uint32_t l = in.Take(3);
        clLengths[order[i]] = uint8_t(l);
        ++perLength[l];
    }
    if (!CodeSetAccepted(perLength, TIncomplete::Never)) return false;
    // The complete code-length code as a table of 7 bits: for each bit
    // string, the symbol times 8 plus its length (one load on the chain
    // from symbol to symbol).
    uint8_t entry[128];
    uint32_t next[8] = {};
    for (uint32_t l = 1, code = 0; l < 8; ++l) next[l] = code = (code + uint32_t(l > 1 ? perLength[l - 1] : 0)) << 1;
    for (int s = 0; s < 19; ++s) {
        const int l = clLengths[s];
        if (l == 0) continue;
        for (uint32_t i = Reversed(next[l]++, l); i < 128; i += 1u << l) entry[i] = uint8_t(s << 3 | l);
    }
    // The lengths are counted per code set as they come; only the last one
    // (for the repeats) and that of the end-of-block code are kept.
    int perLiteral[16] = {}, perDistance[16] = {};
    int last = 0, endOfBlock = 0;
    const int total = literals + distances;
    for (int have = 0; have < total;) {
        // A symbol and its extra bits take at most 14 bits.
        if (in.Held() < 14) in.Fill();
        const int e = entry[in.Peek(7)];
        const int l = e & 7;
        if (l > in.Held()) return false;
        in.Drop(l);
        const int s = e >> 3;
        if (s < 16) {
            if (Keep && s != 0) Append(header, have, literals, s, have < literals ? perLiteral[s] : perDistance[s]);
            ++(have < literals ? perLiteral : perDistance)[s];
            if (have == 256) endOfBlock = s;
            last = s;
            ++have;
            continue;
        }
        int times;
        if (s == 16) {
            if (have == 0 || !in.Need(2)) return false;
            times = 3 + int(in.Take(2));
        } else {
            if (!in.Need(s == 17 ? 3 : 7)) return false;
            times = s == 17 ? 3 + int(in.Take(3)) : 11 + int(in.Take(7));
            last = 0;
        }
        if (have + times > total) return false;
        if (have <= 256 && 256 < have + times) endOfBlock = last;
        const int asLiterals = have < literals ? (literals - have < times ? literals - have : times) : 0;
        if (Keep && last != 0) {
            for (int i = 0; i < asLiterals; ++i) Append(header, have + i, literals, last, perLiteral[last] + i);
            for (int i = asLiterals; i < times; ++i)
                Append(header, have + i, literals, last, perDistance[last] + i - asLiterals);
        }
        perLiteral[last] += asLiterals;
        perDistance[last] += times - asLiterals;
        have += times;
    }
    if (Keep) {
        std::memcpy(header->LiteralsPerLength, perLiteral, sizeof(perLiteral));
        std::memcpy(header->DistancesPerLength, perDistance, sizeof(perDistance));
    }
    return endOfBlock != 0 && CodeSetAccepted(perLiteral, TIncomplete::SingleOneBit) &&
           CodeSetAccepted(perDistance, TIncomplete::SingleOneBitOrNone);
}

}  // namespace

bool ReadAcceptedHeader(TBitReader& in, TBlockHeader* header) {
    if (!in.Need(3)) return false;
    in.Drop(1);  // the final-block bit
    const int type = int(in.Take(2));
    if (header) header->Type = type;
    switch (type) {
        case 0: {
            in.Align();
            if (!in.Need(32)) return false;
            const uint32_t length = in.Take(16);
            if (header) header->StoredBytes = length;
            return length == (in.Take(16) ^ 0xFFFFu);
        }
        case 1: return true;
        case 2: {
            if (!in.Need(14)) return false;
            const int literals = 257 + int(in.Take(5));
            const int distances = 1 + int(in.Take(5));
            const int lengthCodes = 4 + int(in.Take(4));
            if (literals > 286 || distances > 30) return false;
            if (!header) return DynamicHeaderAccepted<false>(in, literals, distances, lengthCodes, nullptr);
            return DynamicHeaderAccepted<true>(in, literals, distances, lengthCodes, header);
        }
        default: return false;
    }
}

bool BlockHeaderAccepted(const uint8_t* data, int64_t bytes, uint64_t bit) {
    if (int64_t(bit / 8) >= bytes) return false;
    TBitReader in(data, bytes, bit);
    return ReadAcceptedHeader(in, nullptr);
}
