// TCanvas on a bitmap's device context.
#include "bitmap_fixture.h"

namespace {

class Canvas : public GdiLeakCheck {};

// Remembers the rectangles it is drawn into.
class RecordingGraphic : public TGraphic {
public:
    TOOLKIT_CLASS_NAME(RecordingGraphic)
    static const TGraphicClassInfo ClassInfo;
    TGraphicClass GraphicClass() const override { return &ClassInfo; }
    int W = 0, H = 0;
    std::vector<TRect> DrawnInto;
    void Draw(TCanvas*, const TRect& rect) override { DrawnInto.push_back(rect); }
    bool GetEmpty() const override { return W == 0 || H == 0; }
    int GetWidth() const override { return W; }
    int GetHeight() const override { return H; }
    void SetWidth(int w) override { W = w; }
    void SetHeight(int h) override { H = h; }
    void LoadFromStream(TStream*) override {}
    void SaveToStream(TStream*) override {}
    void LoadFromClipboardFormat(uint16_t, HANDLE, HPALETTE) override {}
    void SaveToClipboardFormat(uint16_t&, HANDLE&, HPALETTE&) override {}
};
const TGraphicClassInfo RecordingGraphic::ClassInfo = {"RecordingGraphic", nullptr, nullptr};

TEST_F(Canvas, DrawPassesTheGraphicsOwnSizeAndSkipsEmptyGraphics) {
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    int changes = 0;
    bitmap.Canvas()->OnChange = [&](TCanvas*) { ++changes; };
    RecordingGraphic graphic;
    bitmap.Canvas()->Draw(2, 3, &graphic);
    EXPECT_TRUE(graphic.DrawnInto.empty());
    graphic.W = 4;
    graphic.H = 5;
    bitmap.Canvas()->Draw(2, 3, &graphic);
    bitmap.Canvas()->StretchDraw(Rect(1, 1, 9, 2), &graphic);
    ASSERT_EQ(graphic.DrawnInto.size(), 2u);
    EXPECT_EQ(graphic.DrawnInto[0], Rect(2, 3, 6, 8));
    EXPECT_EQ(graphic.DrawnInto[1], Rect(1, 1, 9, 2));
    EXPECT_EQ(changes, 2);
}

TEST_F(Canvas, FillRectPixelsAndChangeNotifications) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(4, 3);
    int bitmapChanges = 0;
    bitmap.OnChange = [&](TGraphic*) { ++bitmapChanges; };
    TCanvas* canvas = bitmap.Canvas();
    EXPECT_EQ(canvas->ClipRect(), Rect(0, 0, 4, 3));
    canvas->BrushColor = clBtnFace;  // a system colour, turned into RGB
    canvas->FillRect(Rect(1, 1, 10, 10));
    EXPECT_EQ(canvas->Pixel(0, 0), clWhite);
    EXPECT_EQ(canvas->Pixel(1, 1), ColorToRGB(clBtnFace));
    EXPECT_EQ(canvas->Pixel(3, 2), ColorToRGB(clBtnFace));
    canvas->SetPixel(0, 2, clNavy);
    EXPECT_EQ(canvas->Pixel(0, 2), clNavy);
    EXPECT_EQ(canvas->Pixel(4, 0), TColor(CLR_INVALID));
    EXPECT_EQ(bitmapChanges, 2) << "drawing on a bitmap's canvas changes the bitmap";
}

TEST_F(Canvas, CopyRectStretchesWithTheCopyMode) {
    TBitmap source, target;
    Paint(source, 2, 1, pf24bit, {clRed, clBlue});
    Paint(target, 4, 2, pf32bit, {clBlack});
    target.Canvas()->CopyRect(Rect(0, 0, 4, 1), source.Canvas(), Rect(0, 0, 2, 1));
    target.Canvas()->CopyMode = NOTSRCCOPY;
    target.Canvas()->CopyRect(Rect(0, 1, 2, 2), source.Canvas(), Rect(1, 0, 2, 1));
    EXPECT_EQ(PixelsOf(target),
              (std::vector<TColor>{clRed, clRed, clBlue, clBlue, clYellow, clYellow, clBlack, clBlack}));
}

}  // namespace
