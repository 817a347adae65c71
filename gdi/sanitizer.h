// What AddressSanitizer may know about memory the gdi library manages itself:
// recycled pixel blocks are marked unaddressable while they wait in the
// cache and past the size asked for while they are in use, so that ASan
// reports an overflow or a use after free there as it would for malloc's
// blocks. Without ASan the calls do nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define GDI_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GDI_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef GDI_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace gdi {

#ifdef GDI_ADDRESS_SANITIZER
constexpr bool UnderAddressSanitizer = true;
inline void PoisonMemory(const void* memory, size_t bytes) { __asan_poison_memory_region(memory, bytes); }
inline void UnpoisonMemory(const void* memory, size_t bytes) { __asan_unpoison_memory_region(memory, bytes); }
#else
constexpr bool UnderAddressSanitizer = false;
inline void PoisonMemory(const void*, size_t) {}
inline void UnpoisonMemory(const void*, size_t) {}
#endif

}  // namespace gdi
