// The clipboard as a bitmap exchange. The toolkit keeps the clipboard's
// content in memory; a window system can plug itself in as the backing store
// so that other programs see and fill it.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/graphics.h"

// What a window system provides to back the clipboard.
class TClipboardBackend {
public:
    virtual ~TClipboardBackend() = default;
    // Publishes a bitmap (the backend makes its own copy of the pixels).
    virtual void PutBitmap(HBITMAP bitmap) = 0;
    // A new bitmap the caller owns, or null when the clipboard holds none.
    virtual HBITMAP TakeBitmap() = 0;
};

class TClipboard : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TClipboard)
    TClipboard() = default;
    ~TClipboard() override;
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    // Copies a graphic onto the clipboard through its SaveToClipboardFormat.
    void Assign(TPersistent* source) override;
    // Copies the clipboard into a graphic through its LoadFromClipboardFormat.
    void AssignTo(TPersistent* dest) override;

    bool HasFormat(uint16_t format) const;
    void Clear();
    // Stores data of a format; the clipboard owns it afterwards.
    void SetAsHandle(uint16_t format, HANDLE data, HPALETTE palette = nullptr);
    // The stored data (still owned by the clipboard), or null.
    HANDLE GetAsHandle(uint16_t format) const;

    void SetBackend(std::unique_ptr<TClipboardBackend> backend);

private:
    // Mutable: with a backend, reading the clipboard fetches its content.
    mutable HBITMAP Bitmap_ = nullptr;
    mutable HPALETTE Palette_ = nullptr;
    std::unique_ptr<TClipboardBackend> Backend_;
    void Refresh() const;
};

// The process's clipboard.
TClipboard* Clipboard();
