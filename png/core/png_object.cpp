// TPNGObject: fields, header access, size rules, settings, and the unit's
// start-up and shutdown.
#include <cstring>

#include "png/core/cpu.h"
#include "png/pngimage.h"

const TGraphicClassInfo TPNGObject::ClassInfo = {
    "TPNGObject", []() -> TGraphic* { return new TPNGObject(); }, nullptr};

TPNGObject::TPNGObject() : ChunkList(new TPNGList(this)) {
    // Zero until an image is put in; RemoveAllChunks makes them the identity.
    std::memset(GammaLut, 0, sizeof GammaLut);
    std::memset(InverseGammaLut, 0, sizeof InverseGammaLut);
}

TPNGObject::~TPNGObject() {
    RemoveAllChunks();
    delete ChunkList;
    if (PaletteHandle) DeleteObject(PaletteHandle);
}

void TPNGObject::RemoveAllChunks() {
    ResetGamma();
    for (uint32_t i = 0; i < ChunkList->ItemCount(); ++i) delete ChunkList->ItemAt(int32_t(i));
    ChunkList->SetItemCount(0);
}

bool TPNGObject::HasHeader() const {
    TChunk* first = ChunkList->ItemAt(0);
    return first && first->ClassType()->InheritsFrom(&TChunkIHDR::ClassInfo);
}

TChunkIHDR* TPNGObject::HeaderChunk() const {
    if (!HasHeader()) Fail<EPNGHeaderNotPresent>(EPngNoValidHeaderText);
    return static_cast<TChunkIHDR*>(ChunkList->ItemAt(0));
}

namespace {
// A size the header read accepted (at most 65,535); a refused one, which
// the header keeps, reads as 0 and so never reaches drawing arithmetic.
int32_t AcceptedSize(uint32_t size) { return size <= 65535 ? int32_t(size) : 0; }
}  // namespace

int32_t TPNGObject::PixelWidth() const { return HasHeader() ? AcceptedSize(HeaderChunk()->Width) : 0; }

int32_t TPNGObject::PixelHeight() const { return HasHeader() ? AcceptedSize(HeaderChunk()->Height) : 0; }

bool TPNGObject::IsEmpty() const { return ChunkList->ItemCount() == 0; }

void TPNGObject::SetPixelWidth(int32_t) { Fail<EPngError>(EPngCannotResizeText); }

void TPNGObject::SetPixelHeight(int32_t) { Fail<EPngError>(EPngCannotResizeText); }

void TPNGObject::SetMaxIdatBytes(uint32_t value) { MaxIdatBytes = value < 65535 ? 65535 : value; }

// ---------------------------------------------------------------- unit start-up
namespace {
// Registers the chunk classes and the file format "PNG" when the program
// starts, and removes both when it ends. It lives in this file, beside the
// constructor, so that every program using TPNGObject links it.
struct TPngUnit {
    TPngUnit() {
        ChunkRegistry = nullptr;
        CrcTableReady = false;
        CpuFeatures();  // the SIMD switch is read once, here
        RegisterStandardChunks();
        TPicture::RegisterFileFormat("PNG", "Portable Network Graphics", &TPNGObject::ClassInfo);
    }
    ~TPngUnit() {
        TPicture::UnregisterGraphicClass(&TPNGObject::ClassInfo);
        ReleaseChunkRegistry();
    }
} PngUnit;
}  // namespace
