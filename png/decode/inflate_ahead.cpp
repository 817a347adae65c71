// Filling a batch of scanlines, on the decoding thread or ahead of it on a
// worker thread of its own.
#include "png/decode/inflate_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "png/pngzlib.h"

namespace {

constexpr std::chrono::microseconds SpinTime(1000);

// A hint to the processor that this thread is waiting in a loop.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

}  // namespace

int64_t InflateAheadMinimumBytes = 1 << 20;
bool InflateAheadAlways = false;

TBatchFill FillBatch(TInflateContext& context, uint32_t& crc, uint8_t* dest, int32_t carried, int32_t rowsLeft,
                     int32_t batchBytes, int32_t rowBytes, int32_t room) {
    TBatchFill fill;
    const int32_t rows = std::max<int32_t>(1, std::min(rowsLeft, batchBytes / rowBytes));
    const int32_t wanted = rows * rowBytes - carried;
    int32_t got;
    try {
        got = InflateFromIdat(context, dest + carried, wanted, crc, room - carried);
    } catch (...) {
        // Only the scanlines completed before the error count.
        fill.Error = std::current_exception();
        fill.SourceEnded = true;
        fill.Bytes = int32_t(context.Filled - dest);
        return fill;
    }
    fill.Bytes = carried + got;
    if (got < wanted) {
        fill.SourceEnded = true;
        const int32_t cut = fill.Bytes % rowBytes;
        if (cut > 0) {
            // A scanline cut short: the rest reads as 0.
            std::memset(dest + fill.Bytes, 0, size_t(rowBytes - cut));
            fill.Bytes += rowBytes - cut;
        }
    }
    return fill;
}

TInflateAhead::TInflateAhead(TInflateContext& context, uint32_t& crc, uint8_t* const areas[AreaCount],
                             int32_t areaBytes, int32_t batchBytes, int32_t rowBytes, int32_t rows,
                             const uint8_t* carried, int32_t carriedBytes)
    : Context_(context), Crc_(crc), AreaBytes_(areaBytes), BatchBytes_(batchBytes), RowBytes_(rowBytes), Rows_(rows),
      CarriedBytes_(carriedBytes), Carried_(static_cast<size_t>(rowBytes)) {
    std::copy(areas, areas + AreaCount, Areas_);
    if (carriedBytes > 0) std::memcpy(Carried_.data(), carried, size_t(carriedBytes));
    try {
        Thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // Not started: the decoding thread inflates its batches itself.
    }
}

TInflateAhead::~TInflateAhead() {
    if (!Thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(Lock_);
        Stopping_ = true;
    }
    Freed_.notify_one();
    Thread_.join();
}

TAheadBatch TInflateAhead::Take() {
    // A batch takes the worker some 30 to 300 microseconds: wait for it
    // awake for up to SpinTime before sleeping.
    const auto until = std::chrono::steady_clock::now() + SpinTime;
    for (int spins = 1;; ++spins) {
        const int64_t published = Published_.load(std::memory_order_acquire);
        if (published > Taken_ || published < 0) break;
        if (spins % 64 == 0 && std::chrono::steady_clock::now() > until) break;
        Pause();
    }
    std::unique_lock<std::mutex> hold(Lock_);
    const auto ready = [this] { return Made_ > Taken_ || WorkerDone_; };
    if (!ready()) {
        Sleeping_.store(true);
        Filled_.wait(hold, ready);
        Sleeping_.store(false);
    }
    if (Made_ == Taken_) {
        TAheadBatch none;
        none.SourceEnded = true;
        return none;
    }
    const TAheadBatch batch = Batches_[Taken_ % AreaCount];
    ++Taken_;
    hold.unlock();
    Freed_.notify_one();
    return batch;
}

void TInflateAhead::Work() {
    int32_t carriedBytes = CarriedBytes_;
    int32_t rowsLeft = Rows_;
    for (int64_t made = 0;; ++made) {
        {
            std::unique_lock<std::mutex> hold(Lock_);
            // The area was last used by the batch AreaCount before this
            // one: free once the batch two after that one has been taken
            // (the last area holds the decoding thread's scanlines before
            // the first batch, as if batch -1).
            Freed_.wait(hold, [&] { return Stopping_ || made < AreaCount - 1 || made - AreaCount + 2 < Taken_; });
            if (Stopping_) break;
        }
        uint8_t* area = Areas_[made % AreaCount];
        if (carriedBytes > 0) std::memcpy(area, Carried_.data(), size_t(carriedBytes));
        const TBatchFill fill =
            FillBatch(Context_, Crc_, area, carriedBytes, rowsLeft, BatchBytes_, RowBytes_, AreaBytes_);
        const int32_t rows = std::min(fill.Bytes / RowBytes_, rowsLeft);
        rowsLeft -= rows;
        const bool last = fill.Error || fill.SourceEnded || rowsLeft == 0;
        carriedBytes = last ? 0 : fill.Bytes - rows * RowBytes_;
        if (carriedBytes > 0) std::memcpy(Carried_.data(), area + rows * RowBytes_, size_t(carriedBytes));
        {
            std::lock_guard<std::mutex> hold(Lock_);
            Batches_[made % AreaCount] = TAheadBatch{area, rows, fill.SourceEnded, fill.Error};
            Made_ = made + 1;
            if (last) WorkerDone_ = true;
        }
        Publish(last ? -1 : made + 1);
        if (last) return;
    }
    {
        std::lock_guard<std::mutex> hold(Lock_);
        WorkerDone_ = true;
    }
    Publish(-1);
}

void TInflateAhead::Publish(int64_t made) {
    Published_.store(made);
    if (Sleeping_.load()) {
        // Under the lock: the decoding thread is either asleep already or
        // sees the new count before it would sleep.
        std::lock_guard<std::mutex> hold(Lock_);
        Filled_.notify_one();
    }
}
