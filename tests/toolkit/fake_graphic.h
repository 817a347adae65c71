// A graphic whose content is a byte string, for testing the graphic and
// picture machinery without a real image format.
#pragma once

#include <string>

#include "toolkit/graphics.h"

class TFakeGraphic : public TGraphic {
public:
    TOOLKIT_CLASS_NAME(TFakeGraphic)
    static const TGraphicClassInfo ClassInfo;
    TGraphicClass GraphicClass() const override { return &ClassInfo; }

    std::string Content;
    // SaveToStream writes the content and then fails, like a full disk would.
    bool FailAfterWriting = false;

    void Assign(TPersistent* source) override {
        if (auto* other = dynamic_cast<TFakeGraphic*>(source)) {
            Content = other->Content;
            Changed();
            return;
        }
        TGraphic::Assign(source);
    }

    void Draw(TCanvas*, const TRect&) override {}
    bool GetEmpty() const override { return Content.empty(); }
    int GetWidth() const override { return static_cast<int>(Content.size()); }
    int GetHeight() const override { return Content.empty() ? 0 : 1; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}

    // Reads everything from the position on; content beginning "BAD" is
    // rejected as unreadable.
    void LoadFromStream(TStream* stream) override {
        std::string text(static_cast<size_t>(stream->Size() - stream->Position()), '\0');
        stream->ReadBuffer(&text[0], static_cast<int64_t>(text.size()));
        if (text.compare(0, 3, "BAD") == 0) throw EInvalidGraphic("bad fake graphic");
        Content = text;
    }
    void SaveToStream(TStream* stream) override {
        stream->WriteBuffer(Content.data(), static_cast<int64_t>(Content.size()));
        if (FailAfterWriting) throw EWriteError("disk full (simulated)");
    }
    void LoadFromClipboardFormat(uint16_t, HANDLE, HPALETTE) override {}
    void SaveToClipboardFormat(uint16_t&, HANDLE&, HPALETTE&) override {}
};

inline const TGraphicClassInfo TFakeGraphic::ClassInfo{
    "TFakeGraphic", []() -> TGraphic* { return new TFakeGraphic; }, nullptr};

// A class derived from the fake, for class-hierarchy questions.
class TFakeDerived : public TFakeGraphic {
public:
    TOOLKIT_CLASS_NAME(TFakeDerived)
    static const TGraphicClassInfo ClassInfo;
    TGraphicClass GraphicClass() const override { return &ClassInfo; }
};

inline const TGraphicClassInfo TFakeDerived::ClassInfo{
    "TFakeDerived", []() -> TGraphic* { return new TFakeDerived; }, &TFakeGraphic::ClassInfo};
