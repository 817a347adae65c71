// Replaces malloc, free, calloc, realloc and the aligned allocators for the
// whole process: symbols defined in the executable take precedence over the
// C library's, also for calls made from shared libraries. Each replacement
// forwards to glibc's own allocator (__libc_malloc and friends) and keeps
// a running count of the usable bytes held.
#include "bench/heap_counter.h"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

int64_t heldBytes = 0;
int64_t peakBytes = 0;

inline void Count(void* block) {
    if (block == nullptr) return;
    heldBytes += int64_t(malloc_usable_size(block));
    if (heldBytes > peakBytes) peakBytes = heldBytes;
}

inline void Uncount(void* block) {
    if (block != nullptr) heldBytes -= int64_t(malloc_usable_size(block));
}

}  // namespace

namespace heap {

int64_t Current() { return heldBytes; }
int64_t Peak() { return peakBytes; }
void ResetPeak() { peakBytes = heldBytes; }
size_t BlockSize(const void* block) {
    return block ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

}  // namespace heap

extern "C" {

void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    Count(block);
    return block;
}

void free(void* block) {
    Uncount(block);
    __libc_free(block);
}

void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    Count(block);
    return block;
}

void* realloc(void* block, size_t size) {
    // On failure the old block stays valid and stays counted.
    size_t before = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved == nullptr && size != 0) return nullptr;
    heldBytes -= int64_t(before);
    Count(moved);
    return moved;
}

void* memalign(size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    Count(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, size_t alignment, size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = memalign(alignment, size);
    if (block == nullptr && size != 0) return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(size_t size) { return memalign(size_t(sysconf(_SC_PAGESIZE)), size); }

void* pvalloc(size_t size) {
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    return memalign(page, (size + page - 1) / page * page);
}

}  // extern "C"
