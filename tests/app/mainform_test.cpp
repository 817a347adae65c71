// The main window: its layout and its commands, clicked as a user would.
#include "tool_fixture.h"

#include <algorithm>

#include "app/maskextract.h"
#include "support/bmp_reader.h"
#include "support/png_texts.h"
#include "support/rgb.h"
#include "support/small_pngs.h"

using testsupport::Blend;
using testsupport::Rgba;

namespace {

// Drives the main window through the fixture and checks what appears on screen, in the picture
// controls and on disk. A test queues its dialog replies with Answer before Click, because the
// command opens its dialog inside that click; Dialogs, Messages, Boxes and Errors then hold what
// the command showed. The commands build on each other through SourcePng and im2: a load fills the
// first, Make Mask turns it into im2's picture, and Save Mask writes that mask. The face colour is
// resolved to plain RGB here because At gives painted pixels, which a system colour constant would
// not equal.
const TColor kFace = ColorToRGB(clBtnFace);

// A 3 x 2 RGBA image with every kind of alpha.
const std::vector<std::vector<Rgba>> kPixels = {
    {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}},
    {{10, 20, 30, 64}, {200, 100, 50, 1}, {1, 2, 3, 254}},
};

}  // namespace

TEST_F(ToolTest, MainWindowLayout) {
    EXPECT_EQ(1, Form1->Left());
    EXPECT_EQ(0, Form1->Top());
    EXPECT_EQ(792, Form1->ClientWidth());
    EXPECT_EQ(573, Form1->ClientHeight());
    EXPECT_EQ(bsSizeable, Form1->BorderStyle());
    EXPECT_FALSE(Form1->AutoScroll());
    EXPECT_EQ(clBtnFace, Form1->Color());
    // The two spaces before the last words belong to the expected caption; tidying them here makes
    // the comparison fail.
    EXPECT_EQ("Извлечение альфаканала (маски) PNG и сохранение  в BMP", Form1->Caption());
    EXPECT_EQ("MS Sans Serif", Form1->Font()->Name());
    EXPECT_EQ(-11, Form1->Font()->Height());
    // The null test comes first so that Empty is not called through a null pointer when the form
    // has no icon.
    EXPECT_FALSE(Form1->Icon()->Graphic() == nullptr || Form1->Icon()->Graphic()->Empty());
    EXPECT_EQ(Form1, Application->MainForm());

    // Bounds are relative to Parent, not to the form. Panel1 stands at (0, 0), so for its children
    // the two happen to agree.
    struct Place {
        TControl* Control;
        TWinControl* Parent;
        TRect Bounds;
    };
    // The four numbers are left, top, width and height. Panel1 and im2 are larger than the client
    // area on purpose of the layout checked here: im2 ends at 488 + 537 = 1025, past the client
    // width of 792, so the window shows part of it.
    const Place places[] = {
        {Form1->Panel1, Form1, Bounds(0, 0, 153, 1600)},   {Form1->Image3, Form1->Panel1, Bounds(7, 16, 137, 153)},
        {Form1->Image1, Form1->Panel1, Bounds(14, 176, 121, 25)}, {Form1->Label1, Form1->Panel1, Bounds(12, 216, 129, 20)},
        {Form1->Label2, Form1->Panel1, Bounds(12, 240, 129, 20)}, {Form1->Label4, Form1->Panel1, Bounds(12, 264, 129, 20)},
        {Form1->Label5, Form1->Panel1, Bounds(12, 288, 129, 20)}, {Form1->im2, Form1, Bounds(488, 0, 537, 753)},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.Control->Name());
        EXPECT_EQ(p.Parent, p.Control->Parent());
        EXPECT_EQ(p.Bounds, p.Control->BoundsRect());
    }
    EXPECT_EQ(249855, Form1->Panel1->Color());
    EXPECT_EQ(bvNone, Form1->Panel1->BevelOuter());
    EXPECT_EQ("", Form1->Panel1->Caption());

    const std::pair<TLabel*, const char*> labels[] = {
        {Form1->Label1, "Load PNG"}, {Form1->Label2, "Make Mask"}, {Form1->Label4, "Save Mask"}, {Form1->Label5, "Clear"}};
    for (const auto& [label, caption] : labels) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(caption, label->Caption());
        EXPECT_EQ(taCenter, label->Alignment());
        EXPECT_FALSE(label->Transparent());
        EXPECT_EQ(clBlack, label->Color());
        EXPECT_EQ(clWindow, label->Font()->Color());
        EXPECT_EQ(fsBold, label->Font()->Style());
        EXPECT_EQ(-16, label->Font()->Height());
        EXPECT_EQ(crHandPoint, label->Cursor());
        // The cast asks whether a handler is assigned; it does not run the command.
        EXPECT_TRUE(static_cast<bool>(label->OnClick));
    }
    EXPECT_EQ(crHandPoint, Form1->Image1->Cursor());

    // Pictures of the stated sizes; the box shows them unscaled and clipped.
    EXPECT_EQ(139, Form1->Image3->Picture()->Width());
    // The picture is 2 pixels wider and higher than Image3's 137 x 153 box, and Image1's picture
    // is 5 pixels wider than its box of 121. Those edges are cut off, and Stretch would squeeze
    // them in instead.
    EXPECT_EQ(155, Form1->Image3->Picture()->Height());
    EXPECT_EQ(126, Form1->Image1->Picture()->Width());
    EXPECT_EQ(25, Form1->Image1->Picture()->Height());
    for (TImage* image : {Form1->Image3, Form1->Image1}) {
        // The cast gives null both for a missing graphic and for one of another class, so the
        // assertion below has to stop the test before the pixel format is read.
        auto* bitmap = dynamic_cast<TBitmap*>(image->Picture()->Graphic());
        ASSERT_NE(nullptr, bitmap);
        EXPECT_EQ(pf24bit, bitmap->PixelFormat());
        EXPECT_FALSE(image->Stretch());
    }
    // The null graphic stands for "no mask made yet"; other tests rely on it to tell that Make
    // Mask produced nothing.
    EXPECT_EQ(nullptr, Form1->im2->Picture()->Graphic());
    EXPECT_FALSE(Form1->im2->Stretch());
    EXPECT_FALSE(Form1->im2->Center());

    EXPECT_EQ("Portable Network Graphics (*.png)|*.png", Form1->op->Filter);
    EXPECT_EQ("C:", Form1->op->InitialDir);
    EXPECT_EQ("", Form1->op->DefaultExt);
    EXPECT_EQ("C:", Form1->sd->InitialDir);
    // Options is compared as a whole, so an added flag fails as well as a lost one.
    // ofOverwritePrompt asks for the question that SaveMaskAsksBeforeReplacingAFile answers.
    EXPECT_EQ(unsigned(ofHideReadOnly | ofEnableSizing | ofOverwritePrompt), Form1->sd->Options);
    EXPECT_TRUE(Form1->sd->IsSaveDialog());
}

// The three globals exist once the fixture has set up the form, with SourcePng present but empty.
// Destroying the form must also reset them to null, or they would point at freed objects. The test
// leaves Form1 null as well.
TEST_F(ToolTest, WorkingObjectsLiveFromCreateToDestroy) {
    ASSERT_NE(nullptr, SourcePng);
    ASSERT_NE(nullptr, WorkBitmap);
    ASSERT_NE(nullptr, MaskBitmap);
    EXPECT_TRUE(SourcePng->IsEmpty());
    FreeAndNil(Form1);
    EXPECT_EQ(nullptr, SourcePng);
    EXPECT_EQ(nullptr, WorkBitmap);
    EXPECT_EQ(nullptr, MaskBitmap);
}

TEST_F(ToolTest, LoadPngDrawsTheImageBlendedOverTheWindow) {
    Answer(WritePng("rgba.png", testsupport::RgbaPng(kPixels)));
    Click(Form1->Label1);
    ASSERT_EQ(1u, Dialogs.size());
    EXPECT_FALSE(Dialogs[0].Save);
    EXPECT_EQ("Portable Network Graphics (*.png)|*.png", Dialogs[0].Filter);
    EXPECT_EQ("C:", Dialogs[0].InitialDir);
    EXPECT_TRUE(Errors.empty());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // kPixels is indexed by row and then column, while At takes x before y.
            const Rgba& p = kPixels[y][x];
            // The drawing starts at client point (176, 0), so three columns cover x 176 to 178 and
            // two rows cover y 0 to 1. The points (179, 0) and (176, 2) checked after the loop are
            // the first ones outside it.
            TColor shown = At(176 + x, y);
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            // The expected channel mixes the pixel with the window's colour by its alpha. Pixel
            // (2, 0) is blue with alpha 0, so a drawing that ignored alpha would show up there.
            EXPECT_EQ(Blend(p.R, testsupport::RedOf(kFace), p.A), testsupport::RedOf(shown));
            EXPECT_EQ(Blend(p.G, testsupport::GreenOf(kFace), p.A), testsupport::GreenOf(shown));
            EXPECT_EQ(Blend(p.B, testsupport::BlueOf(kFace), p.A), testsupport::BlueOf(shown));
        }
    EXPECT_EQ(kFace, At(179, 0)) << "nothing right of the image";
    EXPECT_EQ(kFace, At(176, 2)) << "nothing below it";
    EXPECT_EQ(3, SourcePng->PixelWidth());
}

// The open dialog starts where the last load was, with its file selected,
// also when that load failed.
TEST_F(ToolTest, OpenDialogStartsWhereTheLastLoadWas) {
    // A second folder is needed: with both files in Dir, the test could not tell whether
    // InitialDir followed the last load.
    testsupport::TempDir other;
    std::string png = other.File("a.png");
    testsupport::WriteBytes(png, testsupport::RgbaPng(kPixels));
    Answer(png);
    Click(Form1->Label1);
    std::string broken = WritePng("broken.png", {1, 2, 3});
    // The replies are used up in order by the three clicks below: cancel, the broken file, cancel.
    // An entry in Dialogs shows how the dialog opened, before its reply took effect. So Dialogs[1]
    // and Dialogs[2] both show the first load, and the broken file first appears in Dialogs[3].
    Answer("");
    Answer(broken);
    Answer("");
    Click(Form1->Label1);
    Click(Form1->Label1);
    Click(Form1->Label1);
    ASSERT_EQ(4u, Dialogs.size());
    EXPECT_EQ(other.Path(), Dialogs[1].InitialDir);
    EXPECT_EQ(png, Dialogs[1].FileName);
    EXPECT_EQ(other.Path(), Dialogs[2].InitialDir) << "a cancelled dialog changes nothing";
    EXPECT_EQ(Dir.Path(), Dialogs[3].InitialDir);
    EXPECT_EQ(broken, Dialogs[3].FileName);
    EXPECT_EQ(1u, Errors.size());
}

TEST_F(ToolTest, CancelledLoadChangesNothing) {
    Answer("");
    Click(Form1->Label1);
    EXPECT_EQ(1u, Dialogs.size());
    EXPECT_TRUE(SourcePng->IsEmpty());
    EXPECT_EQ(kFace, At(176, 0));
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ToolTest, FileThatIsNoPngShowsTheHeaderErrorAndKeepsTheDrawing) {
    Answer(WritePng("red.png", testsupport::RgbaPng({{{255, 0, 0, 255}}})));
    Click(Form1->Label1);
    // Stops here if nothing was drawn, since the later check that the red pixel survives would
    // mean nothing.
    ASSERT_EQ(clRed, At(176, 0));
    std::string text = Dir.File("text.png");
    testsupport::WriteFile(text, "this is no picture at all");
    Answer(text);
    Click(Form1->Label1);
    EXPECT_EQ(std::vector<std::string>{testsupport::pngtext::InvalidFileHeader}, Errors);
    // A failed load does not bring the earlier image back: SourcePng is empty although the old
    // drawing is still on screen.
    EXPECT_TRUE(SourcePng->IsEmpty());
    EXPECT_EQ(clRed, At(176, 0)) << "the earlier drawing stays until a repaint";
    // The window is still usable.
    Click(Form1->Label5);
    EXPECT_EQ(kFace, At(176, 0));
}

TEST_F(ToolTest, MissingFileShowsTheToolkitsOpenError) {
    Answer(Dir.File("gone.png"));
    Click(Form1->Label1);
    ASSERT_EQ(1u, Errors.size());
    // Position 0 means that the message starts with this text; whatever follows it is left open.
    EXPECT_EQ(0u, Errors[0].find("Cannot open file \"" + Dir.File("gone.png") + "\"")) << Errors[0];
}

TEST_F(ToolTest, MakeMaskBeforeAnyLoadShowsTheConversionError) {
    Click(Form1->Label2);
    // An empty SourcePng is reported as an error, unlike an image without alpha, which gets a
    // plain message and leaves Errors empty.
    EXPECT_EQ(std::vector<std::string>{"Cannot assign a TPNGObject to a TBitmap"}, Errors);
    EXPECT_EQ(nullptr, Form1->im2->Picture()->Graphic());
}

TEST_F(ToolTest, MakeMaskShowsTheGreyMaskInIm2) {
    Answer(WritePng("rgba.png", testsupport::RgbaPng(kPixels)));
    Click(Form1->Label1);
    Click(Form1->Label2);
    EXPECT_TRUE(Errors.empty());
    auto* mask = dynamic_cast<TBitmap*>(Form1->im2->Picture()->Graphic());
    ASSERT_NE(nullptr, mask);
    EXPECT_EQ(3, mask->Width());
    EXPECT_EQ(2, mask->Height());
    EXPECT_EQ(pf24bit, mask->PixelFormat());
    for (int y = 0; y < 2; ++y) {
        // A pf24bit row holds three bytes per pixel, so pixel x starts at byte 3 * x. The row
        // pointer is fetched again for each y rather than stepped, as bitmap rows may be padded or
        // stored bottom up.
        const auto* row = static_cast<const uint8_t*>(mask->ScanLine(y));
        for (int x = 0; x < 3; ++x) {
            // The alpha value itself becomes the grey level: pixel (1, 0) has alpha 128, so its
            // three bytes are 128 and the window shows RGB(128, 128, 128).
            uint8_t a = kPixels[y][x].A;
            EXPECT_EQ(a, row[3 * x]);
            EXPECT_EQ(a, row[3 * x + 1]);
            EXPECT_EQ(a, row[3 * x + 2]);
            // And the window shows it, unscaled, from im2's corner.
            EXPECT_EQ(TColor(RGB(a, a, a)), At(488 + x, y)) << x << "," << y;
        }
    }
    // im2 starts at x 488 and the mask is 3 pixels wide, so 491 is the first column without mask.
    EXPECT_EQ(kFace, At(491, 0)) << "the rest of im2 is the window's colour";
}

TEST_F(ToolTest, SaveMaskWritesA24BitBmpOfTheMask) {
    Answer(WritePng("rgba.png", testsupport::RgbaPng(kPixels)));
    Click(Form1->Label1);
    Click(Form1->Label2);
    // A name without extension gets ".bmp".
    Answer(Dir.File("mask"));
    Click(Form1->Label4);
    // Entry 0 is the load dialog and entry 1 the save dialog; Make Mask opens none.
    ASSERT_EQ(2u, Dialogs.size());
    EXPECT_TRUE(Dialogs[1].Save);
    EXPECT_EQ("bmp", Dialogs[1].DefaultExt);
    EXPECT_EQ("Bitmaps (*.bmp)|*.bmp", Dialogs[1].Filter);
    EXPECT_EQ(Dir.Path(), Dialogs[1].InitialDir) << "the image's folder";
    EXPECT_EQ(Dir.File("rgba.mask.bmp"), Dialogs[1].FileName) << "the batch command's name";
    EXPECT_TRUE(Errors.empty());
    testsupport::BmpFile bmp;
    ASSERT_TRUE(testsupport::ReadBmp24(Dir.File("mask.bmp"), bmp));
    EXPECT_EQ(3, bmp.Width);
    EXPECT_EQ(2, bmp.Height);
    // The two rows have different alphas (255, 128, 0 and 64, 1, 254), so a file written upside
    // down would fail here.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(kPixels[y][x].A, bmp.At(x, y, c)) << x << "," << y;
    // A typed ".png" keeps its name and still gets BMP content.
    Answer(Dir.File("named.png"));
    Click(Form1->Label4);
    ASSERT_TRUE(testsupport::ReadBmp24(Dir.File("named.png"), bmp));
    EXPECT_EQ(kPixels[0][1].A, bmp.At(1, 0, 0));
}

TEST_F(ToolTest, SaveMaskAsksBeforeReplacingAFile) {
    Answer(WritePng("rgba.png", testsupport::RgbaPng(kPixels)));
    Click(Form1->Label1);
    Click(Form1->Label2);
    std::string victim = Dir.File("victim.png");
    testsupport::WriteFile(victim, "the user's own picture");
    // No: back to the dialog, which is then cancelled.
    Answer(victim);
    // The refusal sends the command back to the save dialog, which is why a third, empty reply is
    // queued; the dialogs are then the load, the first save and the reopened save.
    AnswerBox(mrNo);
    Answer("");
    Click(Form1->Label4);
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_EQ("victim.png already exists.\nDo you want to replace it?", Boxes[0].Text);
    EXPECT_EQ(3u, Dialogs.size());
    EXPECT_EQ("the user's own picture", testsupport::ReadFile(victim));
    // Yes: replaced by the mask.
    Answer(victim);
    AnswerBox(mrYes);
    Click(Form1->Label4);
    EXPECT_EQ(2u, Boxes.size());
    testsupport::BmpFile bmp;
    ASSERT_TRUE(testsupport::ReadBmp24(victim, bmp));
    // Row 1, column 0 has alpha 64, read back as x 0, y 1.
    EXPECT_EQ(kPixels[1][0].A, bmp.At(0, 1, 0));
}

TEST_F(ToolTest, SaveMaskBeforeAnyMaskSaysThereIsNoneAndWritesNothing) {
    Click(Form1->Label4);
    EXPECT_TRUE(Dialogs.empty()) << "no file to choose";
    // The notice goes to Messages, not Errors, and comes before any dialog opens, so no reply is
    // queued for this click.
    EXPECT_EQ(std::vector<std::string>{"There is no mask to save yet. Load a PNG image with an alpha channel and "
                                       "choose \"Make Mask\" first."},
              Messages);
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Dir.Entries().empty());
    // Nor after an image without alpha channel.
    Answer(WritePng("rgb.png", testsupport::RgbPng(2, 2, 9, 9, 9)));
    Click(Form1->Label1);
    Click(Form1->Label2);
    Click(Form1->Label4);
    // The three are the first save, Make Mask on the image without alpha, and the second save.
    // Messages[1] is therefore the different one, and the two save notices must match.
    ASSERT_EQ(3u, Messages.size());
    EXPECT_EQ(Messages[0], Messages[2]);
    EXPECT_EQ(std::vector<std::string>{"rgb.png"}, Dir.Entries());
}

TEST_F(ToolTest, SaveMaskThatFailsIsReportedAndWritesNothing) {
    Answer(WritePng("rgba.png", testsupport::RgbaPng(kPixels)));
    Click(Form1->Label1);
    Click(Form1->Label2);
    Answer(Dir.File("missing-folder/mask.bmp"));
    Click(Form1->Label4);
    ASSERT_EQ(1u, Errors.size());
    EXPECT_NE(std::string::npos, Errors[0].find("missing-folder")) << Errors[0];
    // The listing also shows that the failed save left no new file or folder behind.
    EXPECT_EQ(std::vector<std::string>{"rgba.png"}, Dir.Entries());
}

TEST_F(ToolTest, CancelledSaveWritesNothing) {
    Answer(WritePng("rgba.png", testsupport::RgbaPng(kPixels)));
    Click(Form1->Label1);
    Click(Form1->Label2);
    Answer("");
    Click(Form1->Label4);
    EXPECT_EQ(std::vector<std::string>{"rgba.png"}, Dir.Entries());
}

TEST_F(ToolTest, ClearErasesTheDrawingButKeepsTheMaskAndTheImage) {
    Answer(WritePng("rgba.png", testsupport::RgbaPng(kPixels)));
    Click(Form1->Label1);
    Click(Form1->Label2);
    // These two assertions make sure that both a mask and a drawing are visible before Clear, so
    // that the checks after it prove a change.
    ASSERT_EQ(TColor(RGB(255, 255, 255)), At(488, 0));
    ASSERT_NE(kFace, At(176, 0));
    Click(Form1->Label5);
    EXPECT_EQ(kFace, At(176, 0)) << "the PNG drawing is gone";
    EXPECT_EQ(TColor(RGB(255, 255, 255)), At(488, 0)) << "im2 shows the mask again";
    // Alpha 64 in the first pixel of the second row; a blank white im2 would pass the check above
    // but not this one.
    EXPECT_EQ(TColor(RGB(64, 64, 64)), At(488, 1));
    ASSERT_NE(nullptr, Form1->im2->Picture()->Graphic());
    // The image itself stays loaded.
    Click(Form1->Label2);
    // Had Clear emptied SourcePng, this click would have given the conversion error seen in
    // MakeMaskBeforeAnyLoadShowsTheConversionError.
    EXPECT_TRUE(Errors.empty());
}

// A wide image drawn at (176, 0) reaches into im2's area until that area
// is painted again; a new mask repaints only im2's own box.
TEST_F(ToolTest, WideImageCoversIm2UntilIm2Repaints) {
    // 400 pixels from x 176 reach to x 575, so they cover im2's columns from 488 on. Window point
    // 500 is image column 324 in the drawing but column 12 in the mask, which is why it turns from
    // blue to white.
    std::vector<std::vector<Rgba>> row(1, std::vector<Rgba>(400, Rgba{0, 0, 255, 255}));
    row[0][0].A = 200;  // a mask that is not all white
    Answer(WritePng("wide.png", testsupport::RgbaPng(row)));
    Click(Form1->Label1);
    EXPECT_EQ(clBlue, At(500, 0)) << "drawn over im2's area";
    Click(Form1->Label2);
    EXPECT_EQ(TColor(RGB(255, 255, 255)), At(500, 0)) << "im2 painted its mask";
    EXPECT_EQ(TColor(RGB(200, 200, 200)), At(488, 0)) << "the mask's first pixel";
    EXPECT_EQ(clBlue, At(487, 0)) << "left of im2 the drawing stays";
}

TEST_F(ToolTest, MakeMaskOnAnImageWithoutAlphaSaysSoAndKeepsTheEarlierMask) {
    Answer(WritePng("rgba.png", testsupport::RgbaPng(kPixels)));
    Click(Form1->Label1);
    Click(Form1->Label2);
    ASSERT_TRUE(Messages.empty());
    // Kept for its address alone: finding the same object in im2 afterwards shows that the mask
    // was neither replaced nor dropped.
    TGraphic* before = Form1->im2->Picture()->Graphic();
    Answer(WritePng("rgb.png", testsupport::RgbPng(5, 5, 9, 9, 9)));
    Click(Form1->Label1);
    Click(Form1->Label2);
    EXPECT_EQ(std::vector<std::string>{"The image has no alpha channel, so no mask was made from it."}, Messages);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(before, Form1->im2->Picture()->Graphic());
    // The mask kept is offered under its own image's name.
    Answer(Dir.File("kept.bmp"));
    Click(Form1->Label4);
    // The latest load is rgb.png, so the suggested name has to come from the image the mask was
    // made from, not from the last file opened.
    EXPECT_EQ(Dir.File("rgba.mask.bmp"), Dialogs.back().FileName);
    testsupport::BmpFile bmp;
    ASSERT_TRUE(testsupport::ReadBmp24(Dir.File("kept.bmp"), bmp));
    // The masked image is 3 pixels wide and the later one 5, so the width tells which of them was
    // saved.
    EXPECT_EQ(3, bmp.Width) << "the previous mask is saved";
}

TEST_F(ToolTest, AboutButtonShowsTheAboutBox) {
    EXPECT_FALSE(Form2->Visible()) << "hidden at start";
    Click(Form1->Image1);
    // The box is still visible after Click has returned, so the command does not wait for it to be
    // closed.
    EXPECT_TRUE(Form2->Visible());
    Click(Form1->Image1);  // again: still shown
    EXPECT_TRUE(Form2->Visible());
    EXPECT_TRUE(Errors.empty());
}
