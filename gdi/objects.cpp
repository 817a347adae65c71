// Handles, device contexts and their colours, selection and deletion.
#include "gdi/objects.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <unordered_set>

namespace gdi {

namespace {

// The registry lives until the process ends (never destroyed), so objects
// freed by other static destructors still find it.
struct Registry {
    std::unordered_set<const GdiObject*> objects;
    std::unordered_set<const GdiDeviceContext*> dcs;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// Recycling of large pixel blocks. glibc hands blocks above its mmap
// threshold back to the system when they are freed, so every new large
// bitmap would come as fresh pages, and touching fresh pages is slow. The
// last two large blocks freed are kept and handed out again, zeroed, for a
// request that fits them. Blocks are tracked while they live so that a free
// knows their size. The state is plain data (constant-initialised, never
// destroyed), so frees from other static destructors still work; the owner
// below empties the cache at exit.
struct LargeBlock {
    void* memory;
    size_t size;
};

constexpr size_t kMinRecycledBytes = size_t(1) << 20;
constexpr size_t kMaxRecycledBytes = size_t(128) << 20;
constexpr int kLiveSlots = 64;  // large blocks beyond these are just not recycled
constexpr int kCachedSlots = 2;

struct BlockState {
    LargeBlock live[kLiveSlots];
    LargeBlock cached[kCachedSlots];  // cached[0] is the older
    bool closed;                      // the process is ending: no more caching
};

BlockState blocks;

struct BlockCacheOwner {
    ~BlockCacheOwner() {
        blocks.closed = true;
        for (LargeBlock& block : blocks.cached) {
            std::free(block.memory);
            block = LargeBlock{nullptr, 0};
        }
    }
};

BlockCacheOwner blockCacheOwner;

void TrackLive(void* memory, size_t size) {
    for (LargeBlock& slot : blocks.live)
        if (!slot.memory) {
            slot = LargeBlock{memory, size};
            return;
        }
}

// A cached block of size bytes up to twice bytes, the smallest; removed
// from the cache.
LargeBlock TakeCached(size_t bytes) {
    int best = -1;
    for (int k = 0; k < kCachedSlots; ++k) {
        const LargeBlock& block = blocks.cached[k];
        if (block.memory && block.size >= bytes && block.size / 2 <= bytes &&
            (best < 0 || block.size < blocks.cached[best].size))
            best = k;
    }
    if (best < 0) return LargeBlock{nullptr, 0};
    const LargeBlock taken = blocks.cached[best];
    for (int k = best; k + 1 < kCachedSlots; ++k) blocks.cached[k] = blocks.cached[k + 1];
    blocks.cached[kCachedSlots - 1] = LargeBlock{nullptr, 0};
    return taken;
}

void Cache(LargeBlock block) {
    if (blocks.cached[kCachedSlots - 1].memory) {
        std::free(blocks.cached[0].memory);
        for (int k = 0; k + 1 < kCachedSlots; ++k) blocks.cached[k] = blocks.cached[k + 1];
        blocks.cached[kCachedSlots - 1] = block;
        return;
    }
    for (LargeBlock& slot : blocks.cached)
        if (!slot.memory) {
            slot = block;
            return;
        }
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

}  // namespace

void* AllocateZeroed(size_t bytes) {
    const bool large = bytes >= kMinRecycledBytes && bytes <= kMaxRecycledBytes && !blocks.closed;
    if (!large) return FreshZeroed(bytes);
    LargeBlock block = TakeCached(bytes);
    if (block.memory) {
        std::memset(block.memory, 0, bytes);  // the caller owns only the first bytes
    } else {
        block = LargeBlock{FreshZeroed(bytes), bytes};
        if (!block.memory) return nullptr;
    }
    TrackLive(block.memory, block.size);
    return block.memory;
}

void FreeBlock(void* memory) {
    if (!memory) return;
    for (LargeBlock& slot : blocks.live)
        if (slot.memory == memory) {
            const LargeBlock block = slot;
            slot = LargeBlock{nullptr, 0};
            if (blocks.closed) break;
            Cache(block);
            return;
        }
    std::free(memory);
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
    if (stride > kMaxBitmapBytes || stride * height > kMaxBitmapBytes) return nullptr;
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

void Register(GdiObject* object) { TheRegistry().objects.insert(object); }
void Register(GdiDeviceContext* dc) { TheRegistry().dcs.insert(dc); }

GdiBitmap* AsBitmap(HGDIOBJ handle) {
    if (!handle) return nullptr;
    if (handle == StockBitmap()) return StockBitmap();
    if (!TheRegistry().objects.count(handle) || handle->kind != GdiObject::Kind::Bitmap) return nullptr;
    return static_cast<GdiBitmap*>(handle);
}

GdiPalette* AsPalette(HGDIOBJ handle) {
    if (!handle || !TheRegistry().objects.count(handle) || handle->kind != GdiObject::Kind::Palette)
        return nullptr;
    return static_cast<GdiPalette*>(handle);
}

GdiDeviceContext* AsDC(HDC dc) { return dc && TheRegistry().dcs.count(dc) ? dc : nullptr; }

}  // namespace gdi

using namespace gdi;

GdiBitmap::~GdiBitmap() { FreeBlock(bits); }

void* GdiAllocateZeroed(size_t bytes) { return AllocateZeroed(bytes); }
void GdiFreeBlock(void* block) { FreeBlock(block); }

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
    TheRegistry().dcs.erase(dc);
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
    if (!object || !TheRegistry().objects.count(object)) return FALSE;
    GdiBitmap* bitmap = AsBitmap(object);
    if (bitmap && bitmap->selectCount > 0) return FALSE;  // still selected into a DC
    TheRegistry().objects.erase(object);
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

int GdiLiveObjectCount() { return int(TheRegistry().objects.size()); }
int GdiLiveDCCount() { return int(TheRegistry().dcs.size()); }
