// The about box: its layout, its text, and a click anywhere hiding it.
#include "tool_fixture.h"

#include "toolkit/jpeg.h"

// The picture takes 8 to 136 across and the text 152 to 345, inside a client area 352 wide, which
// leaves a bare strip of 16 pixels between them that the click test below relies on.
TEST_F(ToolTest, AboutBoxLayout) {
    EXPECT_EQ(350, Form2->Left());
    EXPECT_EQ(206, Form2->Top());
    EXPECT_EQ(352, Form2->ClientWidth());
    EXPECT_EQ(145, Form2->ClientHeight());
    EXPECT_EQ(bsNone, Form2->BorderStyle());
    EXPECT_EQ(2, Form2->BorderWidth());
    EXPECT_EQ(0u, Form2->BorderIcons());
    EXPECT_EQ(clAppWorkSpace, Form2->Color());
    EXPECT_EQ("Form2", Form2->Caption());
    EXPECT_EQ("MS Sans Serif", Form2->Font()->Name());
    EXPECT_EQ(-11, Form2->Font()->Height());
    EXPECT_FALSE(Form2->Visible());

    EXPECT_EQ(Form2, Form2->Image1->Parent());
    EXPECT_EQ(Bounds(8, 8, 128, 128), Form2->Image1->BoundsRect());
    EXPECT_FALSE(Form2->Image1->Enabled());
    // The cast gives null for a graphic of another class, so the assertion has to stop the test
    // before the size is read.
    auto* jpeg = dynamic_cast<TJPEGImage*>(Form2->Image1->Picture()->Graphic());
    ASSERT_NE(nullptr, jpeg) << "the picture is a JPEG image";
    EXPECT_EQ(128, jpeg->Width());
    EXPECT_EQ(128, jpeg->Height());

    EXPECT_EQ(Form2, Form2->Memo1->Parent());
    EXPECT_EQ(Bounds(152, 8, 193, 129), Form2->Memo1->BoundsRect());
    EXPECT_FALSE(Form2->Memo1->Enabled());
    EXPECT_EQ(bsNone, Form2->Memo1->BorderStyle());
}

TEST_F(ToolTest, AboutBoxText) {
    TStrings* lines = Form2->Memo1->Lines();
    ASSERT_EQ(9, lines->Count());
    EXPECT_EQ("                  Версия 1.000", lines->Strings(0));
    EXPECT_EQ("", lines->Strings(1));
    EXPECT_EQ("    Екстракция альфа-канала PNG ", lines->Strings(2));
    EXPECT_EQ(" и сохранения  результатов  в файл.", lines->Strings(3));
    EXPECT_EQ("", lines->Strings(4));
    // These four lines need only hold some text; their wording is left open.
    for (int i = 5; i < 9; ++i) EXPECT_FALSE(lines->Strings(i).empty()) << "credit line " << i + 1;
}

TEST_F(ToolTest, AboutBoxShowsItsPicture) {
    auto* jpeg = dynamic_cast<TJPEGImage*>(Form2->Image1->Picture()->Graphic());
    ASSERT_NE(nullptr, jpeg);
    // The box draws the decoded picture unscaled at its corner.
    for (int y : {0, 40, 127})
        for (int x : {0, 64, 127}) {
            // A scanline holds three bytes per pixel in the order blue, green, red, so red is at 3
            // * x + 2; for x = 127 that is byte 383, the last of the row.
            const auto* row = static_cast<const uint8_t*>(jpeg->Bitmap()->ScanLine(y));
            TColor expected = TColor(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
            EXPECT_EQ(expected, Form2->Canvas()->Pixel(8 + x, 8 + y)) << x << "," << y;
        }
}

// Picture and text are disabled, so a click on either reaches the box; so
// does one on its border.
TEST_F(ToolTest, AnyClickOnTheAboutBoxHidesIt) {
    // The points count from the client area's corner. (145, 140) is right of the picture and below
    // both controls, and (-1, -1) falls in the border, which is 2 wide.
    const std::pair<const char*, TPoint> places[] = {
        {"text", {200, 60}}, {"picture", {70, 70}}, {"between", {145, 140}}, {"border", {-1, -1}}};
    for (const auto& [name, point] : places) {
        SCOPED_TRACE(name);
        // The box has to be opened anew for each place, since the click before has hidden it.
        Click(Form1->Image1);
        ASSERT_TRUE(Form2->Visible());
        Form2->SendClick(point.X, point.Y);
        EXPECT_FALSE(Form2->Visible());
    }
    EXPECT_TRUE(Errors.empty());
}

// Calls the handlers directly, with an unrelated form and with null as sender, so neither handler
// may depend on which control was clicked.
TEST_F(ToolTest, AboutBoxHandlersHideTheBoxWhateverTheSender) {
    Form2->Show();
    Form2->Image1Click(Form1);
    EXPECT_FALSE(Form2->Visible());
    Form2->Show();
    Form2->FormClick(nullptr);
    EXPECT_FALSE(Form2->Visible());
}
