// The time chunk tIME: the image's last modification time, parsed into its
// six fields when read and rebuilt from them when written.
#include "png/pngimage.h"

CHUNK_CLASS_DEFINE(TChunktIME, TChunk);

namespace {
constexpr uint32_t TimePayloadBytes = 7;
}

bool TChunktIME::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    if (!TChunk::ReadBody(stream, type, length)) return false;
    // A payload of any other length leaves the fields as they were.
    if (PayloadSize == TimePayloadBytes) {
        Year = uint16_t(Payload[0] << 8 | Payload[1]);
        Month = Payload[2];
        Day = Payload[3];
        Hour = Payload[4];
        Minute = Payload[5];
        Second = Payload[6];
    }
    return true;
}

bool TChunktIME::WriteBody(TStream* stream) {
    ResizePayload(TimePayloadBytes);
    Payload[0] = uint8_t(Year >> 8);
    Payload[1] = uint8_t(Year);
    Payload[2] = Month;
    Payload[3] = Day;
    Payload[4] = Hour;
    Payload[5] = Minute;
    Payload[6] = Second;
    return WriteFramed(stream);
}

// A copy carries the time stamp: writing rebuilds the payload from the
// fields, so copying the payload alone would write zeros.
void TChunktIME::CopyFrom(TChunk* source) {
    if (!source->ClassType()->InheritsFrom(&TChunktIME::ClassInfo))
        OwnerImage->Fail<EPngError>(EPngChunksMustBeCompatibleText);
    TChunk::CopyFrom(source);
    const TChunktIME* time = static_cast<const TChunktIME*>(source);
    Year = time->Year;
    Month = time->Month;
    Day = time->Day;
    Hour = time->Hour;
    Minute = time->Minute;
    Second = time->Second;
}
