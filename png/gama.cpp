// The gamma chunk and the two gamma tables of an image: GammaLut maps file
// values to displayed values when decoding, InverseGammaLut maps them back
// when encoding. Both are the identity until a gAMA chunk is read.
#include <cmath>

#include "png/pngimage.h"

CHUNK_CLASS_DEFINE(TChunkgAMA, TChunk);

namespace {

// The display gamma the tables are built for.
constexpr long double DisplayGamma = 2.2L;

}  // namespace

void TPNGObject::ResetGamma() {
    for (int i = 0; i < 256; ++i) {
        GammaLut[i] = uint8_t(i);
        InverseGammaLut[i] = uint8_t(i);
    }
}

long double RaiseToPower(long double base, long double exponent) {
    if (exponent == 0) return 1;
    if (base == 0) return 0;
    return std::exp(exponent * std::log(base));
}

uint32_t TChunkgAMA::GammaValue() {
    if (PayloadSize == 4)
        return (uint32_t(Payload[0]) << 24) | (uint32_t(Payload[1]) << 16) | (uint32_t(Payload[2]) << 8) |
               uint32_t(Payload[3]);
    // A payload of another length stands for the value 1. It becomes 4 bytes
    // long: its first bytes stay, bytes added are 0.
    const uint32_t old = PayloadSize;
    ResizePayload(4);
    for (uint32_t i = old; i < 4; ++i) Payload[i] = 0;
    return 1;
}

void TChunkgAMA::SetGammaValue(uint32_t value) {
    if (PayloadSize != 4) ResizePayload(4);
    Payload[0] = uint8_t(value >> 24);
    Payload[1] = uint8_t(value >> 16);
    Payload[2] = uint8_t(value >> 8);
    Payload[3] = uint8_t(value);
}

bool TChunkgAMA::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    if (!TChunk::ReadBody(stream, type, length)) return false;
    const uint32_t value = GammaValue();
    if (value == 0) return true;  // the tables stay as they are

    const long double exponent = 1.0L / ((static_cast<long double>(value) / 100000.0L) * DisplayGamma);
    for (int i = 0; i < 256; ++i) {
        // Round to nearest, ties to even (the default rounding mode).
        const long double t = std::nearbyint(RaiseToPower(i / 255.0L, exponent) * 255.0L);
        const uint8_t displayed = uint8_t(t);
        OwnerImage->GammaLut[i] = displayed;
        // i rises, so a shared entry ends up with the largest i.
        OwnerImage->InverseGammaLut[displayed] = uint8_t(i);
    }
    return true;
}

void TChunkgAMA::CopyFrom(TChunk* source) {
    if (!source->ClassType()->InheritsFrom(&TChunkgAMA::ClassInfo))
        OwnerImage->Fail<EPngError>(EPngChunksMustBeCompatibleText);
    SetGammaValue(static_cast<TChunkgAMA*>(source)->GammaValue());
}
