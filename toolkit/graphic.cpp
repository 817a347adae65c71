// The file operations that every graphic shares, and graphic class references.
#include "toolkit/graphics.h"

bool TGraphicClassInfo::InheritsFrom(const TGraphicClassInfo* other) const {
    for (const TGraphicClassInfo* c = this; c != nullptr; c = c->Parent)
        if (c == other) return true;
    return false;
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
    SaveFileAtomically(fileName, [this](TStream* stream) { SaveToStream(stream); });
}
