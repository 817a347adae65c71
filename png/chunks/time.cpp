// The time chunk tIME: the image's last modification time, parsed into its
// six fields when read and rebuilt from them when written.
#include "png/core/bytes.h"
#include "png/core/storage_access.h"
#include "png/pngimage.h"

CHUNK_CLASS_DEFINE(TChunktIME, TChunk);

namespace {
constexpr uint32_t TimePayloadBytes = 7;
}

bool TChunktIME::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    if (!TChunk::ReadBody(stream, type, length)) return false;
    // A payload of any other length leaves the fields as they were.
    if (PayloadSize == TimePayloadBytes) {
        Year = ReadBe16(Payload);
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
    WriteBe16(Payload, Year);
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
    const TChunktIME* time = CopySource(this, source);
    TChunk::CopyFrom(source);
    Year = time->Year;
    Month = time->Month;
    Day = time->Day;
    Hour = time->Hour;
    Minute = time->Minute;
    Second = time->Second;
}
