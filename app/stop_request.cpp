// The stop request: one lock-free number, set from a signal handler.
#include "app/stop_request.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void OnStopSignal(int signal) { stopSignal.store(signal, std::memory_order_relaxed); }

}  // namespace

int StopSignal() { return stopSignal.load(std::memory_order_relaxed); }

void RequestStop(int signal) { stopSignal.store(signal, std::memory_order_relaxed); }

void CheckStop() {
    if (StopSignal() != 0) throw EBatchStopped("stopped");
}

void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of names from standard input that waits is
    // given up; file reads and writes go on, and the workers look at the flag.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
