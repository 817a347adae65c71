// Handles, device contexts and their colours, selection and deletion.
#include "gdi/objects.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif
#include <unordered_set>

#include "gdi/sanitizer.h"

namespace gdi {

namespace {

// The registry lives until the process ends (never destroyed), so objects
// freed by other static destructors still find it. Objects of one thread may
// be made and freed while another thread works with its own: the sets are
// locked.
struct Registry {
    std::mutex lock;
    std::unordered_set<const GdiObject*> objects;
    std::unordered_set<const GdiDeviceContext*> dcs;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// Runs f on the locked registry and returns its result.
template <class F>
auto WithRegistry(F&& f) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    return f(registry);
}

// Recycling of large pixel blocks. glibc hands blocks above its mmap
// threshold back to the system when they are freed, so every new large
// bitmap would come as fresh pages, and touching fresh pages is slow. The
// last two large blocks freed are kept, as long as they take no more than
// MaxCachedBytes together (the older leaves first), and handed out again,
// zeroed, for a request that fits them. Blocks are tracked while they live so that a free
// knows their size. The state is plain data (constant-initialised, never
// destroyed), so frees from other static destructors still work; the owner
// below empties the cache at exit. The state is shared by all threads and
// changed only under BlockLock; zeroing, allocating and freeing the memory
// itself happen outside it.
//
// Under AddressSanitizer a cached block is poisoned whole, and a block in
// use past the size asked for (a reused block may be up to twice as large).
struct PixelBlock {
    void* memory;
    size_t size;
};

constexpr size_t MinRecycledBytes = size_t(1) << 20;
constexpr size_t MaxRecycledBytes = size_t(256) << 20;
constexpr size_t MaxCachedBytes = size_t(256) << 20;
constexpr int LiveSlots = 64;  // large blocks beyond these are just not recycled
constexpr int CachedSlots = 2;

struct BlockState {
    PixelBlock live[LiveSlots];
    PixelBlock cached[CachedSlots];  // cached[0] is the older
    bool closed;                      // the process is ending: no more caching
};

BlockState blocks;

// Never destroyed, like the state it guards.
std::mutex& BlockLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

void ReleaseBlock(PixelBlock block) {
    if (!block.memory) return;
    UnpoisonMemory(block.memory, block.size);
    std::free(block.memory);
}

struct BlockCacheOwner {
    ~BlockCacheOwner() {
        PixelBlock cached[CachedSlots];
        {
            std::lock_guard<std::mutex> hold(BlockLock());
            blocks.closed = true;
            for (int k = 0; k < CachedSlots; ++k) {
                cached[k] = blocks.cached[k];
                blocks.cached[k] = PixelBlock{nullptr, 0};
            }
        }
        for (const PixelBlock& block : cached) ReleaseBlock(block);
    }
};

BlockCacheOwner blockCacheOwner;

// The functions below run under BlockLock; TakeCached and Cache also keep
// the small blocks of each thread (below), which need no lock.

void TrackLive(void* memory, size_t size) {
    for (PixelBlock& slot : blocks.live)
        if (!slot.memory) {
            slot = PixelBlock{memory, size};
            return;
        }
}

// A cached block of size bytes up to twice bytes, or up to slack bytes
// more, the smallest; removed from the cache.
PixelBlock TakeCached(PixelBlock (&cached)[CachedSlots], size_t bytes, size_t slack = 0) {
    int best = -1;
    for (int k = 0; k < CachedSlots; ++k) {
        const PixelBlock& block = cached[k];
        if (block.memory && block.size >= bytes && (block.size / 2 <= bytes || block.size - bytes <= slack) &&
            (best < 0 || block.size < cached[best].size))
            best = k;
    }
    if (best < 0) return PixelBlock{nullptr, 0};
    const PixelBlock taken = cached[best];
    for (int k = best; k + 1 < CachedSlots; ++k) cached[k] = cached[k + 1];
    cached[CachedSlots - 1] = PixelBlock{nullptr, 0};
    return taken;
}

// Removes the oldest block kept (none where none is).
PixelBlock TakeOldest(PixelBlock (&cached)[CachedSlots]) {
    const PixelBlock oldest = cached[0];
    for (int k = 0; k + 1 < CachedSlots; ++k) cached[k] = cached[k + 1];
    cached[CachedSlots - 1] = PixelBlock{nullptr, 0};
    return oldest;
}

// Keeps the block; returns the block it displaces (to be freed), if any.
PixelBlock Cache(PixelBlock (&cached)[CachedSlots], PixelBlock block) {
    const PixelBlock displaced = cached[CachedSlots - 1].memory ? TakeOldest(cached) : PixelBlock{nullptr, 0};
    for (PixelBlock& slot : cached)
        if (!slot.memory) {
            slot = block;
            break;
        }
    return displaced;
}

// Keeps a large block; the blocks that leave to keep within MaxCachedBytes
// go into leaving (to be freed).
void CacheLarge(PixelBlock block, PixelBlock (&leaving)[CachedSlots]) {
    leaving[0] = Cache(blocks.cached, block);
    leaving[1] = PixelBlock{nullptr, 0};
    size_t kept = 0;
    for (const PixelBlock& cached : blocks.cached) kept += cached.size;
    if (kept > MaxCachedBytes) leaving[1] = TakeOldest(blocks.cached);
}

// Removes the block from the live list; its size, or 0 when it is not there.
size_t UntrackLive(void* memory) {
    for (PixelBlock& slot : blocks.live)
        if (slot.memory == memory) {
            const size_t size = slot.size;
            slot = PixelBlock{nullptr, 0};
            return size;
        }
    return 0;
}

// A fresh block of zeros; from 2 MiB on its pages come as huge pages where
// the system allows it (Linux with transparent huge pages on "madvise"), so
// that writing the image first takes a page fault per 2 MiB instead of per
// 4 KiB. The memory is zero either way.
void* FreshZeroed(size_t bytes) {
    void* memory = std::calloc(bytes ? bytes : 1, 1);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    const uintptr_t start = (uintptr_t(memory) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (uintptr_t(memory) + bytes) & ~(huge - 1);
    if (memory && end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
    return memory;
}

// Recycling of small pixel blocks (below MinRecycledBytes): the last two
// freed on each thread are kept and handed out again, zeroed, as large ones
// are, so that a small image's bitmap and alpha plane come from the blocks
// its predecessor freed. Zeroing a few kilobytes costs much less than
// calloc, which at these sizes first sorts malloc's free lists. A free
// learns the size from malloc (a block of malloc_usable_size below
// MinRecycledBytes is small). Per thread, so no lock: a block freed on
// another thread than its own is kept by that thread. The state is plain
// data like the large blocks'; the owner, made when a thread first keeps a
// block, empties the cache when the thread ends.
struct SmallBlockState {
    PixelBlock cached[CachedSlots];  // cached[0] is the older
    bool closed;                      // the thread is ending: no more caching
};

thread_local SmallBlockState smallBlocks;

// A kept small block serves any request it holds with at most this much to
// spare, besides those of half its size or more.
constexpr size_t SmallBlockSlack = 64 * 1024;

struct SmallBlockOwner {
    bool made = false;
    ~SmallBlockOwner() {
        smallBlocks.closed = true;
        for (PixelBlock& block : smallBlocks.cached) {
            ReleaseBlock(block);
            block = PixelBlock{nullptr, 0};
        }
    }
};

thread_local SmallBlockOwner smallBlockOwner;

// The size of a block from malloc, 0 where the system does not tell it.
size_t MallocBlockSize(void* memory) {
#if defined(__GLIBC__)
    return malloc_usable_size(memory);
#else
    (void)memory;
    return 0;
#endif
}

// A kept small block for bytes, zeroed; null when none fits.
void* TakeSmall(size_t bytes) {
    if (smallBlocks.closed) return nullptr;
    const PixelBlock block = TakeCached(smallBlocks.cached, bytes, SmallBlockSlack);
    if (!block.memory) return nullptr;
    UnpoisonMemory(block.memory, bytes);
    std::memset(block.memory, 0, bytes);  // the caller owns only the first bytes
    return block.memory;
}

// Keeps a small block of size bytes (or frees it where the thread is ending).
void KeepSmall(void* memory, size_t size) {
    if (smallBlocks.closed) {
        std::free(memory);
        return;
    }
    smallBlockOwner.made = true;  // makes the owner, so the thread's end empties the cache
    PoisonMemory(memory, size);
    ReleaseBlock(Cache(smallBlocks.cached, PixelBlock{memory, size}));
}

}  // namespace

void* AllocateZeroed(size_t bytes) {
    if (bytes < MinRecycledBytes) {
        void* kept = TakeSmall(bytes);
        return kept ? kept : FreshZeroed(bytes);
    }
    if (bytes > MaxRecycledBytes) return FreshZeroed(bytes);
    PixelBlock block{nullptr, 0};
    {
        std::lock_guard<std::mutex> hold(BlockLock());
        if (!blocks.closed) block = TakeCached(blocks.cached, bytes);
    }
    if (block.memory) {
        UnpoisonMemory(block.memory, bytes);
        std::memset(block.memory, 0, bytes);  // the caller owns only the first bytes
    } else {
        block = PixelBlock{FreshZeroed(bytes), bytes};
        if (!block.memory) return nullptr;
    }
    std::lock_guard<std::mutex> hold(BlockLock());
    if (!blocks.closed) TrackLive(block.memory, block.size);
    return block.memory;
}

void FreeBlock(void* memory) {
    if (!memory) return;
    const size_t mallocSize = MallocBlockSize(memory);
    if (mallocSize > 0 && mallocSize < MinRecycledBytes) {
        KeepSmall(memory, mallocSize);
        return;
    }
    PixelBlock released[CachedSlots] = {{memory, 0}, {nullptr, 0}};
    {
        std::lock_guard<std::mutex> hold(BlockLock());
        const size_t size = UntrackLive(memory);
        if (size && !blocks.closed) {
            PoisonMemory(memory, size);
            CacheLarge(PixelBlock{memory, size}, released);
        }
    }
    for (const PixelBlock& block : released) ReleaseBlock(block);
}

GdiBitmap* StockBitmap() {
    static GdiBitmap* stock = [] {
        auto* b = new GdiBitmap;
        b->width = b->height = 1;
        b->bitCount = 1;
        b->stride = 2;
        b->monochrome = true;
        b->bits = static_cast<uint8_t*>(std::calloc(1, 2));
        b->table = StandardTable(1);
        return b;
    }();
    return stock;
}

GdiBitmap* NewBitmap(int width, int height, int bitCount, int rowAlign) {
    if (width <= 0 || height <= 0) return nullptr;
    const int64_t alignBits = int64_t(rowAlign) * 8;
    const int64_t stride = (int64_t(width) * bitCount + alignBits - 1) / alignBits * rowAlign;
    if (stride > MaxBitmapBytes || stride * height > MaxBitmapBytes) return nullptr;
    void* bits = AllocateZeroed(size_t(stride * height));
    if (!bits) return nullptr;
    auto* bitmap = new GdiBitmap;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitCount = bitCount;
    bitmap->stride = stride;
    bitmap->bits = static_cast<uint8_t*>(bits);
    Register(bitmap);
    return bitmap;
}

void Register(GdiObject* object) {
    WithRegistry([&](Registry& r) { return r.objects.insert(object).second; });
}
void Register(GdiDeviceContext* dc) {
    WithRegistry([&](Registry& r) { return r.dcs.insert(dc).second; });
}

namespace {
bool IsLive(const GdiObject* object) {
    return WithRegistry([&](Registry& r) { return r.objects.count(object) != 0; });
}
}  // namespace

GdiBitmap* AsBitmap(HGDIOBJ handle) {
    if (!handle) return nullptr;
    if (handle == StockBitmap()) return StockBitmap();
    if (!IsLive(handle) || handle->kind != GdiObject::Kind::Bitmap) return nullptr;
    return static_cast<GdiBitmap*>(handle);
}

GdiPalette* AsPalette(HGDIOBJ handle) {
    if (!handle || !IsLive(handle) || handle->kind != GdiObject::Kind::Palette)
        return nullptr;
    return static_cast<GdiPalette*>(handle);
}

GdiDeviceContext* AsDC(HDC dc) {
    if (!dc) return nullptr;
    return WithRegistry([&](Registry& r) { return r.dcs.count(dc) != 0; }) ? dc : nullptr;
}

}  // namespace gdi

using namespace gdi;

GdiBitmap::~GdiBitmap() { FreeBlock(bits); }

void* GdiAllocateZeroed(size_t bytes) { return AllocateZeroed(bytes); }
void GdiFreeBlock(void* block) { FreeBlock(block); }

size_t GdiKeptBlockBytes() {
    std::lock_guard<std::mutex> hold(BlockLock());
    size_t kept = 0;
    for (const PixelBlock& block : blocks.cached) kept += block.size;
    return kept;
}

PixelView GdiBitmap::View(bool asDevice) const {
    PixelView v;
    v.width = width;
    v.height = height;
    v.bitCount = bitCount;
    v.stride = stride;
    v.topDown = topDown;
    v.bits = bits;
    v.table = table.data();
    v.tableSize = int(table.size());
    v.monochrome = monochrome && asDevice;
    return v;
}

HDC CreateCompatibleDC(HDC dc) {
    if (dc && !AsDC(dc)) return nullptr;
    auto* memory = new GdiDeviceContext;
    memory->bitmap = StockBitmap();
    Register(memory);
    return memory;
}

HDC GetDC(HWND) {
    auto* screen = new GdiDeviceContext;
    screen->screen = true;
    Register(screen);
    return screen;
}

BOOL DeleteDC(HDC dc) {
    if (!AsDC(dc)) return FALSE;
    if (dc->bitmap && dc->bitmap != StockBitmap()) --dc->bitmap->selectCount;
    WithRegistry([&](Registry& r) { return r.dcs.erase(dc); });
    delete dc;
    return TRUE;
}

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    GdiDeviceContext* context = AsDC(dc);
    GdiBitmap* bitmap = AsBitmap(object);
    if (!context || context->screen || !bitmap) return nullptr;
    GdiBitmap* previous = context->bitmap;
    if (previous != StockBitmap()) --previous->selectCount;
    if (bitmap != StockBitmap()) ++bitmap->selectCount;
    context->bitmap = bitmap;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (object && object == StockBitmap()) return TRUE;  // stock objects are never freed
    if (!object || !IsLive(object)) return FALSE;
    GdiBitmap* bitmap = AsBitmap(object);
    if (bitmap && bitmap->selectCount > 0) return FALSE;  // still selected into a DC
    WithRegistry([&](Registry& r) { return r.objects.erase(object); });
    delete object;
    return TRUE;
}

HGDIOBJ GetCurrentObject(HDC dc) {
    GdiDeviceContext* context = AsDC(dc);
    return context ? context->bitmap : nullptr;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    GdiDeviceContext* context = AsDC(dc);
    if (!context) return CLR_INVALID;
    const COLORREF old = context->background;
    context->background = color;
    return old;
}

COLORREF GetBkColor(HDC dc) {
    GdiDeviceContext* context = AsDC(dc);
    return context ? context->background : CLR_INVALID;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    GdiDeviceContext* context = AsDC(dc);
    if (!context) return CLR_INVALID;
    const COLORREF old = context->text;
    context->text = color;
    return old;
}

COLORREF GetTextColor(HDC dc) {
    GdiDeviceContext* context = AsDC(dc);
    return context ? context->text : CLR_INVALID;
}

int GdiLiveObjectCount() {
    return WithRegistry([](Registry& r) { return int(r.objects.size()); });
}
int GdiLiveDCCount() {
    return WithRegistry([](Registry& r) { return int(r.dcs.size()); });
}
