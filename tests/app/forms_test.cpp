// The window classes: surfaces that forget what is drawn on them, graphic
// controls rendered by their parent, clicks routed as a user's would be.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/app_support.h"
#include "toolkit/forms/forms.h"

namespace {

constexpr TColor kFace = clBtnFace;

// A 24-bit bitmap of one colour.
void Solid(TBitmap& bitmap, int width, int height, TColor color) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    bitmap.Canvas()->BrushColor = color;
    bitmap.Canvas()->FillRect(TRect{0, 0, width, height});
}

// Each test starts with a fresh 200 x 100 form holding one 20 x 20 image box at (10, 10). The box
// therefore covers pixels 10 to 29 both ways, and the pixel checks below rest on that: (15, 15)
// lies inside it, (5, 5) and (40, 40) outside. Moving the box here shifts the expected colours in
// several tests.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartApplication();
        // The hook keeps a pointer to this fixture, which gtest destroys after the test, so
        // TearDown has to clear it.
        ErrorBoxHook = [this](const std::string& message) { Errors.push_back(message); };
        Form = new TForm(nullptr);
        Form->SetClientSize(200, 100);
        Form->SetColor(kFace);
        // The form is passed as owner and set as parent separately. Nothing in the fixture deletes
        // the box: it goes with the form.
        Box = new TImage(Form);
        Box->SetBounds(10, 10, 20, 20);
        Box->SetParent(Form);
    }
    void TearDown() override {
        // The form goes first, while the hook is still set, so an error reported during its
        // destruction would still land in Errors.
        FreeAndNil(Form);
        ErrorBoxHook = nullptr;
    }

    // Reads back through the form's own canvas, so the pixel shows the rendered controls as well
    // as what was drawn on top. The tests call no paint step of their own before reading.
    TColor At(int x, int y) { return Form->Canvas()->Pixel(x, y); }
    void SetBoxPicture(int width, int height, TColor color) {
        TBitmap bitmap;
        Solid(bitmap, width, height, color);
        // The bitmap dies when this method returns, yet the tests read the colour afterwards, so
        // the picture has to take the pixels over and not just the pointer.
        Box->Picture()->Assign(&bitmap);
    }
    // Draws a block of colour on the form's canvas, as the tool draws its PNG.
    void DrawOnCanvas(int x, int y, int width, int height, TColor color) {
        TBitmap bitmap;
        Solid(bitmap, width, height, color);
        Form->Canvas()->Draw(x, y, &bitmap);
    }

    TForm* Form = nullptr;
    TImage* Box = nullptr;
    std::vector<std::string> Errors;
};

}  // namespace

TEST_F(FormsTest, CanvasCoversTheClientAreaInTheFormColour) {
    EXPECT_EQ(200, Form->ClientWidth());
    EXPECT_EQ(100, Form->ClientHeight());
    EXPECT_EQ((TRect{0, 0, 200, 100}), Form->Canvas()->ClipRect());
    // The face colour goes through ColorToRGB before it is compared with a pixel; colours such as
    // clRed are compared as they are.
    EXPECT_EQ(ColorToRGB(kFace), At(0, 0));
    // Right and bottom of the client rectangle are exclusive, so (199, 99) is its last pixel.
    EXPECT_EQ(ColorToRGB(kFace), At(199, 99));
    // A bigger client area is rendered too.
    Form->SetClientSize(300, 150);
    EXPECT_EQ((TRect{0, 0, 300, 150}), Form->Canvas()->ClipRect());
    EXPECT_EQ(ColorToRGB(kFace), At(299, 149));
}

TEST_F(FormsTest, DrawingStaysUntilTheFormIsInvalidated) {
    SetBoxPicture(20, 20, clRed);
    DrawOnCanvas(0, 0, 50, 50, clBlue);
    // The blue block spans 0 to 49 and covers the whole box, so the drawing lies over the red
    // picture until the form is rendered again.
    EXPECT_EQ(clBlue, At(15, 15));
    EXPECT_EQ(clBlue, At(40, 40));
    Form->Invalidate();
    EXPECT_EQ(clRed, At(15, 15)) << "the image box is rendered again";
    EXPECT_EQ(ColorToRGB(kFace), At(40, 40)) << "the drawing is gone";
}

TEST_F(FormsTest, NewPictureRepaintsOnlyItsOwnBox) {
    DrawOnCanvas(0, 0, 50, 50, clBlue);
    // The order matters: the drawing is there first, and the new picture may then repaint pixels
    // 10 to 29 only.
    SetBoxPicture(20, 20, clLime);
    EXPECT_EQ(clLime, At(15, 15));
    EXPECT_EQ(clBlue, At(40, 40)) << "outside the box the drawing stays";
    EXPECT_EQ(clBlue, At(5, 5));
}

TEST_F(FormsTest, PictureIsShownUnscaledAndClippedToItsBox) {
    // Top-left quarter red, the rest yellow: the 20 x 20 box shows red only.
    TBitmap bitmap;
    Solid(bitmap, 40, 40, clYellow);
    bitmap.Canvas()->BrushColor = clRed;
    bitmap.Canvas()->FillRect(TRect{0, 0, 20, 20});
    Box->Picture()->Assign(&bitmap);
    EXPECT_EQ(clRed, At(10, 10));
    // The box ends at 10 + 20 = 30, so this is its last pixel. It shows picture pixel (19, 19),
    // the last red one.
    EXPECT_EQ(clRed, At(29, 29));
    EXPECT_EQ(ColorToRGB(kFace), At(30, 30)) << "nothing drawn past the box";
    // Level with the box but to its right: a picture spilling over sideways would make this
    // yellow.
    EXPECT_EQ(ColorToRGB(kFace), At(35, 12));
    // A smaller picture leaves the rest of the box in the form's colour.
    SetBoxPicture(5, 5, clBlue);
    // The 5 x 5 picture covers 10 to 14. The next pixel, (15, 15), was red a moment ago, so this
    // also checks that the larger picture is wiped.
    EXPECT_EQ(clBlue, At(14, 14));
    EXPECT_EQ(ColorToRGB(kFace), At(15, 15));
}

TEST_F(FormsTest, RemovedGraphicControlLeavesTheBackground) {
    SetBoxPicture(20, 20, clRed);
    // The box is deleted while its owner lives on, so it must leave the form's care here, or
    // TearDown would free it a second time.
    delete Box;
    Box = nullptr;
    EXPECT_EQ(ColorToRGB(kFace), At(15, 15));
}

TEST_F(FormsTest, LabelFillsItsBoxAndDrawsItsText) {
    auto* label = new TLabel(Form);
    label->SetBounds(50, 10, 100, 20);
    label->SetParent(Form);
    label->SetColor(clBlack);
    label->Font()->SetColor(clWhite);
    label->Font()->SetHeight(-16);
    label->Font()->SetStyle(fsBold);
    label->SetAlignment(taCenter);
    // The corners are checked before a caption is set, so no text can be in the way. The label
    // covers x 50 to 149 and y 10 to 29.
    EXPECT_EQ(clBlack, At(50, 10));
    EXPECT_EQ(clBlack, At(149, 29));
    EXPECT_EQ(ColorToRGB(kFace), At(150, 10));
    label->SetCaption("Load PNG");
    // The bounds start at the wrong ends so that the first white pixel sets both. With no white
    // pixel at all they would give 150 and 149 in the centring check below, which would pass, so
    // the count of white pixels is needed as well.
    int white = 0, left = 200, right = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 50; x < 150; ++x)
            if (At(x, y) == clWhite) {
                ++white;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(white, 20) << "the text is drawn in the font's colour";
    // Centred: about as much room on either side.
    EXPECT_NEAR(left - 50, 149 - right, 3);
}

TEST_F(FormsTest, ClicksReachTheGraphicControlUnderThePoint) {
    int boxClicks = 0, formClicks = 0;
    Box->OnClick = [&](TObject* sender) {
        EXPECT_EQ(Box, sender);
        ++boxClicks;
    };
    Form->OnClick = [&](TObject*) { ++formClicks; };
    // The point is in the form's client coordinates. The box takes the click, and it must not
    // reach the form's handler as well.
    Form->SendClick(15, 15);
    EXPECT_EQ(1, boxClicks);
    EXPECT_EQ(0, formClicks);
    Form->SendClick(100, 50);
    EXPECT_EQ(1, boxClicks);
    EXPECT_EQ(1, formClicks);
    Box->SendClick(0, 0);  // the box's own top-left corner
    EXPECT_EQ(2, boxClicks);
}

TEST_F(FormsTest, ClicksOnDisabledControlsReachTheForm) {
    int boxClicks = 0, memoClicks = 0, formClicks = 0;
    auto* memo = new TMemo(Form);
    memo->SetBounds(100, 10, 80, 60);
    memo->SetParent(Form);
    memo->OnClick = [&](TObject*) { ++memoClicks; };
    Box->OnClick = [&](TObject*) { ++boxClicks; };
    Form->OnClick = [&](TObject*) { ++formClicks; };
    Form->SendClick(120, 30);
    EXPECT_EQ(1, memoClicks) << "an enabled memo takes its click";
    Box->SetEnabled(false);
    memo->SetEnabled(false);
    // Both points now fall through the disabled controls to the form, hence two form clicks, while
    // the memo keeps the one it had before.
    Form->SendClick(15, 15);
    Form->SendClick(120, 30);
    EXPECT_EQ(0, boxClicks);
    EXPECT_EQ(1, memoClicks);
    EXPECT_EQ(2, formClicks);
}

TEST_F(FormsTest, ControlsOnAPanelAreClickedThroughThePanel) {
    auto* panel = new TPanel(Form);
    panel->SetBounds(100, 0, 100, 100);
    panel->SetParent(Form);
    auto* label = new TLabel(Form);
    label->SetBounds(10, 20, 50, 20);
    label->SetParent(panel);
    int clicks = 0;
    label->OnClick = [&](TObject*) { ++clicks; };
    // The label sits at (10, 20) on a panel at (100, 0), so it starts at (110, 20) on the form and
    // this click lands at (5, 5) within it.
    Form->SendClick(115, 25);  // form coordinates, over the label
    EXPECT_EQ(1, clicks);
    label->SendClick(1, 1);
    EXPECT_EQ(2, clicks);
    panel->SendClick(5, 5);  // beside the label
    EXPECT_EQ(2, clicks);
}

TEST_F(FormsTest, ErrorLeavingAClickHandlerGoesToTheErrorBox) {
    int clicks = 0;
    Box->OnClick = [&](TObject*) {
        // Counted before anything is thrown, so the handler fails differently on the first two
        // clicks and returns normally on the third. An exception escaping SendClick would end the
        // test early.
        ++clicks;
        if (clicks == 1) throw EInvalidGraphic("Bitmap image is not valid");
        if (clicks == 2) throw std::runtime_error("plain error");
    };
    Box->SendClick(1, 1);
    Box->SendClick(1, 1);
    Box->SendClick(1, 1);  // the window is still usable
    EXPECT_EQ(3, clicks);
    EXPECT_EQ((std::vector<std::string>{"Bitmap image is not valid", "plain error"}), Errors);
}

TEST_F(FormsTest, BorderOfAFormWithoutCaptionBelongsToTheForm) {
    Form->SetBorderStyle(bsNone);
    Form->SetBorderWidth(2);
    EXPECT_EQ(200, Form->ClientWidth()) << "the client area keeps its size";
    // The border adds 2 pixels on each side: 200 + 2 + 2 = 204.
    EXPECT_EQ(204, Form->Width());
    int formClicks = 0;
    Form->OnClick = [&](TObject*) { ++formClicks; };
    Form->SendClick(-1, -1);  // on the border
    // Client coordinates still start inside the border, so x = 200 is the first column of the
    // right-hand border.
    Form->SendClick(200, 50);
    EXPECT_EQ(2, formClicks);
}

TEST_F(FormsTest, ShowingAFormMakesItVisibleEachTime) {
    EXPECT_FALSE(Form->Visible()) << "forms start hidden";
    Form->Show();
    EXPECT_TRUE(Form->Visible());
    Form->Show();
    EXPECT_TRUE(Form->Visible());
    Form->Hide();
    EXPECT_FALSE(Form->Visible());
}

TEST_F(FormsTest, FormEventsFireOnceEach) {
    int created = 0, destroyed = 0;
    auto* form = new TForm(nullptr);
    form->OnCreate = [&](TObject*) { ++created; };
    form->OnDestroy = [&](TObject*) { ++destroyed; };
    form->DoCreate();
    // The repeated call must not fire OnCreate again.
    form->DoCreate();
    EXPECT_EQ(1, created);
    FreeAndNil(form);
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(nullptr, form);
}

TEST(Strings, TextIsSplitAtEveryKindOfLineBreak) {
    TStrings lines;
    int changes = 0;
    lines.OnChange = [&](TStrings*) { ++changes; };
    // "\r\n" counts as one break, but the two lone "\r" are two, which leaves an empty line
    // between "three" and "five".
    lines.SetText("one\r\ntwo\nthree\r\rfive");
    ASSERT_EQ(5, lines.Count());
    EXPECT_EQ("one", lines.Strings(0));
    EXPECT_EQ("two", lines.Strings(1));
    EXPECT_EQ("three", lines.Strings(2));
    EXPECT_EQ("", lines.Strings(3));
    EXPECT_EQ("five", lines.Strings(4));
    // Text ends each line with "\r\n", the last one too, so it does not give back the string that
    // was set.
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n\r\nfive\r\n", lines.Text());
    // One notice for the whole text, not one for each line.
    EXPECT_EQ(1, changes);
}
