// What the benchmark reports about the machine it runs on.
#pragma once

#include <string>

// The processor's model name from /proc/cpuinfo.
std::string CpuName();

// Milliseconds to allocate 64 MiB of fresh memory and touch each page once
// (the page faults). A decoder that allocates its result pays this on top
// of decoding whenever the allocator takes new pages from the system,
// which glibc does for every block above its mmap threshold (at most
// 32 MiB); a decoder writing into a buffer allocated earlier does not.
double FreshMemoryMilliseconds();

// How many times as much two threads, each deflating its own data, get
// done as one in the same time, here and now: 2.0 on two idle cores that
// share nothing, less where they share a physical core, caches or memory
// bandwidth, 1.0 when the other core is busy with other work. It bounds
// what the component's threaded encode can gain.
double TwoThreadSpeedup();
