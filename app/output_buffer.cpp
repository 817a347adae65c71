/*
 * Gathers writes into full blocks for the target; the caller ends with Finish to send the
 * remainder.
 */
#include "app/output_buffer.h"

#include <algorithm>

#include "app/stop_request.h"

namespace {
constexpr size_t BlockBytes = 64 * 1024;
}

TOutputBuffer::TOutputBuffer(TStream* target) : Target_(target) { Buffer_.reserve(BlockBytes); }

int64_t TOutputBuffer::Write(const void* buffer, int64_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t left = count;
    while (left > 0) {
        // Never zero, since a full buffer is emptied at once below. From an empty buffer, 100000
        // bytes send 65536 and keep 34464.
        const size_t part = std::min<size_t>(size_t(left), BlockBytes - Buffer_.size());
        Buffer_.insert(Buffer_.end(), bytes, bytes + part);
        bytes += part;
        left -= int64_t(part);
        if (Buffer_.size() == BlockBytes) Finish();
    }
    return count;
}

void TOutputBuffer::Finish() {
    CheckStop();
    Target_->WriteBuffer(Buffer_.data(), int64_t(Buffer_.size()));
    Written_ += int64_t(Buffer_.size());
    Buffer_.clear();
}
