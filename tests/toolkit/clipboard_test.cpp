// The clipboard as a bitmap exchange.
#include "bitmap_fixture.h"
#include "toolkit/clipbrd.h"

namespace {

class ClipboardTest : public GdiLeakCheck {
protected:
    // The test's locals are gone by now, including the counter that a FakeBackend points to. The
    // backend is therefore removed first, so nothing after it can reach PutBitmap, and the base
    // class's TearDown runs last, once the clipboard has been emptied.
    void TearDown() override {
        Clipboard()->SetBackend(nullptr);
        Clipboard()->Clear();
        GdiLeakCheck::TearDown();
    }
};

TEST_F(ClipboardTest, BitmapRoundTripIsADeepCopy) {
    TBitmap original;
    Paint(original, 3, 2, pf24bit, {clRed, clLime, clBlue});
    // The reduction to 8 bits gives the bitmap a palette, which is what makes CF_PALETTE appear
    // below.
    original.SetPixelFormat(pf8bit);
    Clipboard()->Assign(&original);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    EXPECT_TRUE(Clipboard()->HasFormat(CF_PALETTE));
    original.Canvas()->SetPixel(0, 0, clWhite);  // after the copy: not on the clipboard

    TBitmap pasted;
    pasted.Assign(Clipboard());
    EXPECT_EQ(pasted.PixelFormat(), pf8bit);
    EXPECT_EQ(pasted.Width(), 3);
    // Row 1 starts one colour later than row 0, so pixel (2, 1) has index (2 + 1) % 3 = 0, red.
    // The red first pixel also shows that the later white one stayed out.
    EXPECT_EQ(PixelsOf(pasted), (std::vector<TColor>{clRed, clLime, clBlue, clLime, clBlue, clRed}));
    EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP)) << "pasting leaves the clipboard's content";

    TBitmap again;
    again.Assign(Clipboard());
    EXPECT_EQ(PixelsOf(again), PixelsOf(pasted));
}

TEST_F(ClipboardTest, EmptyClipboardRefusesToPaste) {
    Clipboard()->Clear();
    EXPECT_FALSE(Clipboard()->HasFormat(CF_BITMAP));
    EXPECT_EQ(Clipboard()->GetAsHandle(CF_BITMAP), nullptr);
    TBitmap bitmap;
    EXPECT_THROW(bitmap.Assign(Clipboard()), EInvalidGraphic);
    EXPECT_THROW(bitmap.LoadFromClipboardFormat(CF_PALETTE, nullptr, nullptr), EInvalidGraphic);
}

// A window system's clipboard that keeps its own copy of the pixels.
class FakeBackend : public TClipboardBackend {
public:
    explicit FakeBackend(int* puts) : Puts_(puts) {}
    ~FakeBackend() override {
        if (Held_) DeleteObject(Held_);
    }
    // The new copy is complete before the old one is deleted. ReleaseHandle takes the handle away
    // from the local TBitmap, whose destructor would otherwise end its life here.
    void PutBitmap(HBITMAP bitmap) override {
        ++*Puts_;
        TBitmap copy;
        copy.LoadFromClipboardFormat(CF_BITMAP, bitmap, nullptr);
        if (Held_) DeleteObject(Held_);
        Held_ = copy.ReleaseHandle();
    }
    // Each call hands out a fresh handle that the caller has to delete, and Held_ stays for the
    // next paste.
    HBITMAP TakeBitmap() override {
        if (!Held_) return nullptr;
        TBitmap copy;
        copy.LoadFromClipboardFormat(CF_BITMAP, Held_, nullptr);
        return copy.ReleaseHandle();
    }

private:
    int* Puts_;
    HBITMAP Held_ = nullptr;
};

TEST_F(ClipboardTest, ABackendReceivesAndSuppliesTheBitmap) {
    int puts = 0;
    Clipboard()->SetBackend(std::make_unique<FakeBackend>(&puts));
    EXPECT_FALSE(Clipboard()->HasFormat(CF_BITMAP));
    TBitmap original;
    Paint(original, 2, 2, pfDevice, {clNavy, clYellow});
    Clipboard()->Assign(&original);
    EXPECT_EQ(puts, 1);
    TBitmap pasted;
    pasted.Assign(Clipboard());
    EXPECT_EQ(PixelsOf(pasted), PixelsOf(original));
}

}  // namespace
