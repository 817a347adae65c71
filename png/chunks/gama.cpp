// The gamma chunk and the two gamma tables of an image: GammaLut maps file
// values to displayed values when decoding, InverseGammaLut maps them back
// when encoding. Both are the identity until a gAMA chunk is read.
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "png/core/bytes.h"
#include "png/core/storage_access.h"
#include "png/pngimage.h"

CHUNK_CLASS_DEFINE(TChunkgAMA, TChunk);

namespace {

// The display gamma the tables are built for.
constexpr long double DisplayGamma = 2.2L;

// log(i / 255) for i = 1 to 255, computed once in extended precision.
const double* LogOfLevels() {
    static const struct Table {
        double Log[256];
        Table() : Log() {
            for (int i = 1; i < 256; ++i) Log[i] = double(std::log(i / 255.0L));
        }
    } table;
    return table.Log;
}

// The displayed value of every file value 0 to 255 for a gAMA value (> 0):
// file value i shows as (i / 255) ^ (1 / (gamma * display gamma)) * 255,
// rounded to nearest, ties to even, computed in extended precision.
//
// Double precision gives the same rounded result unless the exact value lies
// within about 1e-12 of a half (its error is below 255 * 7 * 2^-51 wherever
// the result can round above 0), so it is used first, and a value closer
// than 1e-6 to a half is decided in extended precision.
void ComputeDisplayedValues(uint32_t value, uint8_t displayed[256]) {
    const long double exponent = 1.0L / ((static_cast<long double>(value) / 100000.0L) * DisplayGamma);
    const double fastExponent = double(exponent);
    const double* logs = LogOfLevels();
    displayed[0] = 0;
    for (int i = 1; i < 256; ++i) {
        const double v = std::exp(fastExponent * logs[i]) * 255.0;
        double t = std::nearbyint(v);
        if (std::fabs(std::fabs(v - t) - 0.5) < 1e-6)
            t = double(std::nearbyint(RaiseToPower(i / 255.0L, exponent) * 255.0L));
        displayed[i] = uint8_t(t);
    }
}

// The tables of one gAMA value: GammaLut, and InverseGammaLut as reading the
// chunk leaves it when it starts from the identity.
struct TGammaTables {
    uint8_t Displayed[256];
    uint8_t InverseFromIdentity[256];
};

void ComputeTables(uint32_t value, TGammaTables& tables) {
    ComputeDisplayedValues(value, tables.Displayed);
    for (int i = 0; i < 256; ++i) tables.InverseFromIdentity[i] = uint8_t(i);
    // i rises, so a shared entry ends up with the largest i.
    for (int i = 0; i < 256; ++i) tables.InverseFromIdentity[tables.Displayed[i]] = uint8_t(i);
}

// Building the tables costs as much as decoding a small image, and most
// files carry one of a few gamma values: the tables of the last few values
// are kept, the oldest replaced first. Images may be decoded on several
// threads at once, so the cache is locked and hands out copies: an entry may
// be replaced as soon as the lock is released. Tables are built outside the
// lock.
class GammaTablesCache {
public:
    TGammaTables Get(uint32_t value) {
        TGammaTables tables;
        {
            std::lock_guard<std::mutex> hold(Lock_);
            if (const Entry* entry = Find(value)) return entry->Tables;
        }
        ComputeTables(value, tables);
        std::lock_guard<std::mutex> hold(Lock_);
        if (!Find(value)) {  // another thread may have built them meanwhile
            Entry& entry = Entries_[Next_];
            Next_ = (Next_ + 1) % Capacity;
            if (Used_ < Capacity) ++Used_;
            entry.Value = value;
            entry.Tables = tables;
        }
        return tables;
    }

private:
    static constexpr int Capacity = 16;
    struct Entry {
        uint32_t Value = 0;  // 0: empty (the value 0 builds no table)
        TGammaTables Tables = {};
    };
    const Entry* Find(uint32_t value) const {
        for (int k = 0; k < Used_; ++k)
            if (Entries_[k].Value == value) return &Entries_[k];
        return nullptr;
    }
    std::mutex Lock_;
    Entry Entries_[Capacity];
    int Used_ = 0;
    int Next_ = 0;
};

TGammaTables TablesFor(uint32_t value) {
    static GammaTablesCache cache;
    return cache.Get(value);
}

}  // namespace

namespace {

const uint8_t* IdentityTable() {
    static const auto identity = [] {
        std::array<uint8_t, 256> values{};
        for (int i = 0; i < 256; ++i) values[size_t(i)] = uint8_t(i);
        return values;
    }();
    return identity.data();
}

}  // namespace

void TPNGObject::ResetGamma() {
    std::memcpy(GammaLut, IdentityTable(), 256);
    std::memcpy(InverseGammaLut, IdentityTable(), 256);
}

bool IsIdentityTable(const uint8_t table[256]) { return std::memcmp(table, IdentityTable(), 256) == 0; }

long double RaiseToPower(long double base, long double exponent) {
    if (exponent == 0) return 1;
    if (base == 0) return 0;
    return std::exp(exponent * std::log(base));
}

uint32_t TChunkgAMA::GammaValue() {
    if (PayloadSize == 4)
        return ReadBe32(Payload);
    // A payload of another length stands for the value 1. It becomes 4 bytes
    // long: its first bytes stay, bytes added are 0.
    const uint32_t old = PayloadSize;
    ResizePayload(4);
    for (uint32_t i = old; i < 4; ++i) Payload[i] = 0;
    return 1;
}

void TChunkgAMA::SetGammaValue(uint32_t value) {
    if (PayloadSize != 4) ResizePayload(4);
    WriteBe32(Payload, value);
}

bool TChunkgAMA::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    if (!TChunk::ReadBody(stream, type, length)) return false;
    const uint32_t value = GammaValue();
    if (value == 0) return true;  // the tables stay as they are

    const TGammaTables tables = TablesFor(value);
    std::memcpy(OwnerImage->GammaLut, tables.Displayed, 256);
    if (IsIdentityTable(OwnerImage->InverseGammaLut)) {
        std::memcpy(OwnerImage->InverseGammaLut, tables.InverseFromIdentity, 256);
    } else {
        // An earlier gAMA chunk: entries no i maps to keep their values, a
        // shared entry ends up with the largest i.
        for (int i = 0; i < 256; ++i) OwnerImage->InverseGammaLut[tables.Displayed[i]] = uint8_t(i);
    }
    return true;
}

void TChunkgAMA::CopyFrom(TChunk* source) {
    SetGammaValue(CopySource(this, source)->GammaValue());
}
