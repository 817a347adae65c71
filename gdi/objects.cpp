// Handles, device contexts and their colours, selection and deletion.
#include "gdi/objects.h"

#include <cstdlib>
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

}  // namespace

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
    void* bits = std::calloc(size_t(stride * height), 1);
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

GdiBitmap::~GdiBitmap() { std::free(bits); }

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
