// Output to a file in large writes, giving up once a stop is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/classes.h"

// Collects what is written and hands it to the target stream in blocks of
// 64 KiB. Before each block it raises EBatchStopped if a stop has been asked
// for. Finish writes the rest; what is not finished is not written.
class TOutputBuffer : public TStream {
public:
    TOOLKIT_CLASS_NAME(TOutputBuffer)
    explicit TOutputBuffer(TStream* target);

    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override;
    // Positions are not kept: the writers here only append.
    int64_t Seek(int64_t, TSeekOrigin) override { return Written_ + int64_t(Buffer_.size()); }
    void Finish();

private:
    TStream* Target_;
    std::vector<uint8_t> Buffer_;
    int64_t Written_ = 0;
};

// Writes the file as the batch command writes every file: through
// SaveFileAtomically (replaced only once complete), with write(stream)'s
// output buffered, and without waiting for the disk file by file.
template <class Writer>
void SaveBatchFile(const std::string& fileName, Writer&& write) {
    SaveFileAtomically(
        fileName,
        [&](TStream* stream) {
            TOutputBuffer out(stream);
            write(static_cast<TStream*>(&out));
            out.Finish();
        },
        ssAtomicOnly);
}
