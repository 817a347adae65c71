// The CRC-32 of long runs by folding with carry-less multiplication
// (PCLMULQDQ), chosen when the processor has it.
//
// The bytes are taken as a polynomial over GF(2), its first bit the highest
// term; the CRC register after them is (register * x^(8n) + message) * x^32
// mod P. Four 16-byte lanes run side by side: a lane A = H * x^64 + L is
// carried 64 bytes forward as H * (x^576 mod P) + L * (x^512 mod P), which
// has the same remainder and fits in 96 bits, and is added to the data
// there. The lanes are then folded into one, 16 bytes at a time, and that
// last lane's 16 bytes go through the plain CRC, starting from a zero
// register, which gives the register for everything folded into it.
//
// In a register the bit order is reversed (bit j of a lane is the term
// x^(127 - j)), and the product of two reversed 64-bit values is the
// reversed product times x; so each constant is x^(e - 1) mod P, reversed.
#include "png/core/crc_fold.h"

#include "png/core/cpu.h"
#include "png/pngimage.h"

#if ALPHAMASK_HAVE_ISAL
#include <immintrin.h>
#include <isa-l/crc.h>

namespace {
// ISA-L's widest CRC (512-bit registers) returns without clearing their
// upper parts; the SSE code after it (unfiltering, storing the pixels) then
// ran a third slower in a profile here, and the decode as a whole 8 %.
__attribute__((target("avx"))) void ClearUpperHalves() { _mm256_zeroupper(); }
}  // namespace
#endif

// ISA-L's function takes and gives the CRC as stored, the register inverted.
bool IsalCrc(uint32_t& crc, const uint8_t* bytes, size_t count) {
#if ALPHAMASK_HAVE_ISAL
    if (!CpuFeatures().Enabled) return false;
    crc = ~crc32_gzip_refl(~crc, bytes, count);
    if (CpuFeatures().Avx2) ClearUpperHalves();
    return true;
#else
    (void)crc;
    (void)bytes;
    (void)count;
    return false;
#endif
}

#if PNG_X86_SIMD
#include <wmmintrin.h>

namespace {

// x^e mod P with bit i the term x^i (P = x^32 + 0x04C11DB7).
constexpr uint32_t PowerOfX(int e) {
    uint32_t v = 1;
    for (int i = 0; i < e; ++i) v = (v << 1) ^ ((v & 0x80000000u) ? 0x04C11DB7u : 0);
    return v;
}

constexpr uint32_t Reverse32(uint32_t v) {
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1u) << (31 - i);
    return r;
}

// The constant that carries a 64-bit half e bits forward, as a reversed
// 64-bit operand (its 32 significant bits in the upper half).
constexpr uint64_t Carry(int e) { return uint64_t(Reverse32(PowerOfX(e - 1))) << 32; }

#define PNG_CLMUL PNG_TARGET("pclmul,sse2")

// Lane v carried forward: the first half by the constant in k's low half,
// the second by the one in its high half.
PNG_CLMUL inline __m128i Carried(__m128i v, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(v, k, 0x00), _mm_clmulepi64_si128(v, k, 0x11));
}

PNG_CLMUL inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

PNG_CLMUL uint32_t Fold(uint32_t crc, const uint8_t* p, size_t count) {
    // 64 bytes: a lane carries 512 bits; 16 bytes: 128 bits.
    const __m128i by64 = _mm_set_epi64x(int64_t(Carry(512)), int64_t(Carry(576)));
    const __m128i by16 = _mm_set_epi64x(int64_t(Carry(128)), int64_t(Carry(192)));

    // The register enters as the first 32 bits of the message.
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(int32_t(crc)));
    __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    p += 64;
    count -= 64;
    for (; count >= 64; p += 64, count -= 64) {
        x0 = _mm_xor_si128(Carried(x0, by64), Load(p));
        x1 = _mm_xor_si128(Carried(x1, by64), Load(p + 16));
        x2 = _mm_xor_si128(Carried(x2, by64), Load(p + 32));
        x3 = _mm_xor_si128(Carried(x3, by64), Load(p + 48));
    }
    x1 = _mm_xor_si128(Carried(x0, by16), x1);
    x2 = _mm_xor_si128(Carried(x1, by16), x2);
    x3 = _mm_xor_si128(Carried(x2, by16), x3);
    for (; count >= 16; p += 16, count -= 16) x3 = _mm_xor_si128(Carried(x3, by16), Load(p));

    alignas(16) uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), x3);
    // Both runs are short, so UpdateCrc does not come back here.
    return UpdateCrc(UpdateCrc(0, last, 16), p, int32_t(count));
}

}  // namespace

bool FoldCrc(uint32_t& crc, const uint8_t* bytes, size_t count) {
    if (!CpuFeatures().Pclmul || count < 64) return false;
    crc = Fold(crc, bytes, count);
    return true;
}

#else

bool FoldCrc(uint32_t&, const uint8_t*, size_t) { return false; }

#endif
