// Pictures: one graphic of any registered class, and the registry of file
// formats that maps extensions to graphic classes.
#include <algorithm>
#include <cctype>
#include <memory>

#include "toolkit/graphics.h"

namespace {

// Graphic classes register themselves from static initialisers in other
// files, so the registry is made on first use, not at an unknown point of
// static initialisation. It is never destroyed, so that classes may still
// unregister from static destructors at process end. The toolkit's own
// format is there from the start.
std::vector<TPicture::TFileFormat>& Registry() {
    static auto* formats = new std::vector<TPicture::TFileFormat>{{"bmp", "Bitmaps", &TBitmap::ClassInfo}};
    return *formats;
}

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string NormalExtension(const std::string& extension) {
    return LowerCase(!extension.empty() && extension[0] == '.' ? extension.substr(1) : extension);
}

// The extension of the file's name without the dot; empty when it has none.
std::string FileExtension(const std::string& fileName) {
    size_t slash = fileName.rfind('/');
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return fileName.substr(dot + 1);
}

bool Matches(TGraphicClass formatClass, TGraphicClass wanted) {
    return wanted == nullptr || formatClass->InheritsFrom(wanted);
}

}  // namespace

// ---------------------------------------------------------------- registry
// The newest registration of an extension takes precedence; registering the
// same extension and class again replaces the earlier entry.
void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicClass graphicClass) {
    std::string normal = NormalExtension(extension);
    auto& formats = Registry();
    formats.erase(std::remove_if(formats.begin(), formats.end(),
                                 [&](const TFileFormat& f) {
                                     return f.Extension == normal && f.GraphicClass == graphicClass;
                                 }),
                  formats.end());
    formats.push_back(TFileFormat{normal, description, graphicClass});
}

// Removes the formats of the class and of the classes derived from it.
void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
    auto& formats = Registry();
    formats.erase(std::remove_if(formats.begin(), formats.end(),
                                 [&](const TFileFormat& f) { return f.GraphicClass->InheritsFrom(graphicClass); }),
                  formats.end());
}

TGraphicClass TPicture::FindGraphicClass(const std::string& extension) {
    std::string wanted = NormalExtension(extension);
    const auto& formats = Registry();
    for (auto it = formats.rbegin(); it != formats.rend(); ++it)
        if (it->Extension == wanted) return it->GraphicClass;
    return nullptr;
}

TGraphicClass TPicture::FileGraphicClass(const std::string& fileName) {
    std::string extension = FileExtension(fileName);
    TGraphicClass graphicClass = FindGraphicClass(extension);
    if (graphicClass == nullptr) throw EInvalidGraphic(Format(SUnknownExtension, extension.c_str()));
    return graphicClass;
}

std::vector<TPicture::TFileFormat> TPicture::FileFormats() { return Registry(); }

std::string TPicture::GraphicFilter(TGraphicClass graphicClass) {
    std::string masks, entries;
    int count = 0;
    for (const TFileFormat& f : Registry()) {
        if (!Matches(f.GraphicClass, graphicClass)) continue;
        std::string mask = "*." + f.Extension;
        masks += (count ? ";" : "") + mask;
        entries += (count ? "|" : "") + f.Description + " (" + mask + ")|" + mask;
        ++count;
    }
    if (count > 1) return "All (" + masks + ")|" + masks + "|" + entries;
    return entries;
}

std::string TPicture::GraphicExtension(TGraphicClass graphicClass) {
    for (const TFileFormat& f : Registry())
        if (Matches(f.GraphicClass, graphicClass)) return f.Extension;
    return "";
}

// ---------------------------------------------------------------- picture
TPicture::~TPicture() { delete Graphic_; }

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

void TPicture::TakeGraphic(TGraphic* graphic) {
    delete Graphic_;
    Graphic_ = graphic;
    if (Graphic_) Graphic_->OnChange = [this](TGraphic*) { Changed(); };
    Changed();
}

namespace {

// Makes an object of the graphic's class holding a copy of it.
std::unique_ptr<TGraphic> CopyOf(TGraphic* graphic) {
    std::unique_ptr<TGraphic> copy(graphic->GraphicClass()->Create());
    copy->Assign(graphic);
    return copy;
}

}  // namespace

void TPicture::SetGraphic(TGraphic* graphic) {
    std::unique_ptr<TGraphic> copy = graphic ? CopyOf(graphic) : nullptr;
    TakeGraphic(copy.release());
}

TBitmap* TPicture::Bitmap() {
    if (auto* bitmap = dynamic_cast<TBitmap*>(Graphic_)) return bitmap;
    auto* bitmap = new TBitmap;
    TakeGraphic(bitmap);
    return bitmap;
}

// The held graphic is replaced only once the new one has loaded.
void TPicture::LoadFromFile(const std::string& fileName) {
    std::unique_ptr<TGraphic> graphic(FileGraphicClass(fileName)->Create());
    graphic->LoadFromFile(fileName);
    TakeGraphic(graphic.release());
}

void TPicture::SaveToFile(const std::string& fileName) {
    if (Graphic_) Graphic_->SaveToFile(fileName);
}

void TPicture::Assign(TPersistent* source) {
    if (source == nullptr) {
        SetGraphic(nullptr);
    } else if (auto* picture = dynamic_cast<TPicture*>(source)) {
        if (picture != this) SetGraphic(picture->Graphic());
    } else if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
        SetGraphic(graphic);
    } else {
        TPersistent::Assign(source);
    }
}
