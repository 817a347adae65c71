// TCanvas on a bitmap's device context.
#include <climits>

#include "bitmap_fixture.h"

namespace {

// TCanvas is checked on a bitmap's canvas, both for what it draws and for the change notifications
// it sends. A recording graphic stands in for a real image where the rectangle passed on is what
// counts, which allows sizes no real image could have. The rectangle tests need no device context:
// they check the clamped arithmetic by itself, while the Draw test after them shows that a graphic
// which would need clamping is left out altogether.
class Canvas : public GdiLeakCheck {};

// Remembers the rectangles it is drawn into.
class RecordingGraphic : public TGraphic {
public:
    TOOLKIT_CLASS_NAME(RecordingGraphic)
    static const TGraphicClassInfo ClassInfo;
    TGraphicClass GraphicClass() const override { return &ClassInfo; }
    // Plain fields let a test set any size, even a negative one, without allocating pixels.
    int W = 0, H = 0;
    std::vector<TRect> DrawnInto;
    void Draw(TCanvas*, const TRect& rect) override { DrawnInto.push_back(rect); }
    // A negative size does not count as empty here, so it is left to Canvas Draw to refuse it.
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
    // Counts notifications, so a skipped draw can be told from one that reached the graphic.
    bitmap.Canvas()->OnChange = [&](TCanvas*) { ++changes; };
    RecordingGraphic graphic;
    bitmap.Canvas()->Draw(2, 3, &graphic);
    EXPECT_TRUE(graphic.DrawnInto.empty());
    graphic.W = 4;
    graphic.H = 5;
    bitmap.Canvas()->Draw(2, 3, &graphic);
    bitmap.Canvas()->StretchDraw(Rect(1, 1, 9, 2), &graphic);
    ASSERT_EQ(graphic.DrawnInto.size(), 2u);
    // The corner (2, 3) plus the size 4 x 5 gives (6, 8). StretchDraw instead passes its rectangle
    // on unchanged, whatever the graphic's own size.
    EXPECT_EQ(graphic.DrawnInto[0], Rect(2, 3, 6, 8));
    EXPECT_EQ(graphic.DrawnInto[1], Rect(1, 1, 9, 2));
    EXPECT_EQ(changes, 2);
}

// Rectangle arithmetic with extreme coordinates: the exact results are
// clamped to the range of int (in a UBSan build an overflow would abort).
TEST(Rectangles, SumsAndDifferencesAreClampedNotOverflowed) {
    const int lo = INT_MIN, hi = INT_MAX;
    // The right and bottom edges are sums that may leave the int range. For example hi - 5 + 10 is
    // clamped to hi, and lo + 2 - 10 to lo, while lo + hi is exactly -1 and must not be clamped.
    // Negative sizes are kept and give edges before the origin.
    const struct {
        int left, top, width, height;
        TRect expected;
    } bounds[] = {
        {3, 4, 5, 6, Rect(3, 4, 8, 10)},
        {-7, -8, -2, 3, Rect(-7, -8, -9, -5)},
        {hi - 5, 0, 10, 3, Rect(hi - 5, 0, hi, 3)},
        {hi - 10, hi - 1, 10, 1, Rect(hi - 10, hi - 1, hi, hi)},
        {-5, lo + 2, 1, -10, Rect(-5, lo + 2, -4, lo)},
        {lo, lo, lo, lo, Rect(lo, lo, lo, lo)},
        {hi, hi, hi, hi, Rect(hi, hi, hi, hi)},
        {lo, -1, hi, lo, Rect(lo, -1, -1, lo)},
    };
    for (const auto& c : bounds)
        EXPECT_EQ(Bounds(c.left, c.top, c.width, c.height), c.expected)
            << c.left << " " << c.top << " " << c.width << " " << c.height;

    // A difference of two ints can need 33 bits, so it has to be formed in a wider type before
    // clamping. Reversed rectangles give negative sizes: from 5 to 2 is -3.
    const struct {
        TRect rect;
        int width, height;
    } sizes[] = {
        {Rect(-3, 5, 4, 2), 7, -3},
        {Rect(lo, 0, hi, 0), hi, 0},         // 2^32 - 1
        {Rect(hi, lo, lo, hi), lo, hi},      // -(2^32 - 1), 2^32 - 1
        {Rect(-1, hi, hi, -2), hi, lo},      // 2^31, -(2^31 + 1)
        {Rect(0, lo, lo, 0), lo, hi},        // -2^31 fits, 2^31 does not
    };
    for (const auto& c : sizes) {
        EXPECT_EQ(c.rect.Width(), c.width) << c.rect.Left << ".." << c.rect.Right;
        EXPECT_EQ(c.rect.Height(), c.height) << c.rect.Top << ".." << c.rect.Bottom;
    }
}

TEST_F(Canvas, DrawSkipsAGraphicWhoseRectangleLeavesTheIntRange) {
    const int lo = INT_MIN, hi = INT_MAX;
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    int changes = 0;
    bitmap.Canvas()->OnChange = [&](TCanvas*) { ++changes; };
    // Clamping the edge would shrink the target: at hi - 50 a graphic 100 wide would be squeezed
    // into 50. Draw therefore skips it, and sends no notification either. An edge that lands
    // exactly on INT_MAX still fits and is drawn.
    const struct {
        int x, y, width, height;
        bool drawn;
    } cases[] = {
        {hi - 100, 0, 100, 5, true},       // right edge exactly INT_MAX
        {hi - 50, 0, 100, 5, false},
        {0, hi, 1, 1, false},
        {lo, lo, 100, 5, true},
        {lo, -1, hi, 1, true},             // spans the whole negative range
        {-5, 0, 10, lo, false},            // the height of a failed header read
        {0, 0, 10, lo, false},             // a negative size is never drawn
        {0, 0, -3, 2, false},
    };
    for (const auto& c : cases) {
        RecordingGraphic graphic;
        graphic.W = c.width;
        graphic.H = c.height;
        const int before = changes;
        bitmap.Canvas()->Draw(c.x, c.y, &graphic);
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.width << " " << c.height);
        if (!c.drawn) {
            EXPECT_TRUE(graphic.DrawnInto.empty());
            EXPECT_EQ(changes, before);
            continue;
        }
        ASSERT_EQ(graphic.DrawnInto.size(), 1u);
        const TRect& r = graphic.DrawnInto[0];
        EXPECT_EQ(r.Left, c.x);
        EXPECT_EQ(r.Top, c.y);
        // The sum is made in 64 bits so that the expected value cannot overflow itself.
        EXPECT_EQ(int64_t(r.Right), int64_t(c.x) + c.width);
        EXPECT_EQ(int64_t(r.Bottom), int64_t(c.y) + c.height);
        EXPECT_EQ(changes, before + 1);
    }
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
    // The rectangle reaches beyond the 4 x 3 image and is clipped to it, so (3, 2) is the last
    // pixel filled.
    canvas->FillRect(Rect(1, 1, 10, 10));
    EXPECT_EQ(canvas->Pixel(0, 0), clWhite);
    EXPECT_EQ(canvas->Pixel(1, 1), ColorToRGB(clBtnFace));
    EXPECT_EQ(canvas->Pixel(3, 2), ColorToRGB(clBtnFace));
    canvas->SetPixel(0, 2, clNavy);
    EXPECT_EQ(canvas->Pixel(0, 2), clNavy);
    // Column 4 is just outside a bitmap 4 wide, and reading there gives CLR_INVALID instead of a
    // colour.
    EXPECT_EQ(canvas->Pixel(4, 0), TColor(CLR_INVALID));
    // The two are FillRect and SetPixel; setting the brush colour and reading pixels do not count
    // as changes.
    EXPECT_EQ(bitmapChanges, 2) << "drawing on a bitmap's canvas changes the bitmap";
}

TEST_F(Canvas, CopyRectStretchesWithTheCopyMode) {
    TBitmap source, target;
    Paint(source, 2, 1, pf24bit, {clRed, clBlue});
    Paint(target, 4, 2, pf32bit, {clBlack});
    target.Canvas()->CopyRect(Rect(0, 0, 4, 1), source.Canvas(), Rect(0, 0, 2, 1));
    target.Canvas()->CopyMode = NOTSRCCOPY;
    // The single blue source pixel is inverted to yellow and stretched over two pixels. The right
    // half of the second row is outside the target rectangle and stays black.
    target.Canvas()->CopyRect(Rect(0, 1, 2, 2), source.Canvas(), Rect(1, 0, 2, 1));
    EXPECT_EQ(PixelsOf(target),
              (std::vector<TColor>{clRed, clRed, clBlue, clBlue, clYellow, clYellow, clBlack, clBlack}));
}

}  // namespace
