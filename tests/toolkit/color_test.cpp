/*
 * Checks how ColorToRGB turns a TColor into a plain 24-bit value. The first test walks a table of
 * inputs and expected results, covering system colours, unknown system indexes, plain colours and
 * values with a stray top byte. The second goes through a list of named system colours and checks
 * only that the top byte is clear, then that some text colours differ from their backgrounds.
 */
#include <gtest/gtest.h>

#include "toolkit/graphics.h"

namespace {

// Red goes in the low byte, so Rgb(0, 120, 215) is 0xD77800. Nothing is masked, so each part must
// lie in 0 to 255.
constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

struct ColorCase {
    TColor Color;
    int32_t Expected;
};

}  // namespace

TEST(ColorToRGB, SystemColoursAndPlainValues) {
    const ColorCase cases[] = {
        {clBtnFace, Rgb(240, 240, 240)},
        {clWindow, Rgb(255, 255, 255)},
        {clWindowText, Rgb(0, 0, 0)},
        {clAppWorkSpace, Rgb(171, 171, 171)},
        {clHighlight, Rgb(0, 120, 215)},
        {clHighlightText, Rgb(255, 255, 255)},
        {clInfoBk, Rgb(255, 255, 225)},
        {clSystemColor | 200, 0},         // no such system colour
        {clSystemColor | 0x7FFFFFFF, 0},  // nor this
        {Rgb(1, 2, 3), Rgb(1, 2, 3)},     // plain colours pass, red in the low byte
        {clRed, 0x0000FF},
        {clAqua, 0xFFFF00},
        {0x12345678, 0x345678},           // the top byte is not colour
        {clNone, 0xFFFFFF},
    };
    for (const ColorCase& c : cases)
        EXPECT_EQ(ColorToRGB(c.Color), c.Expected) << std::hex << "colour 0x" << uint32_t(c.Color);
}

TEST(ColorToRGB, EveryNamedSystemColourHasAValueWithoutTopByte) {
    const TColor named[] = {clScrollBar, clBackground, clActiveCaption, clMenu, clWindow,
                            clWindowFrame, clMenuText, clWindowText, clCaptionText, clAppWorkSpace,
                            clHighlight, clHighlightText, clBtnFace, clBtnShadow, clGrayText,
                            clBtnText, clBtnHighlight, clInfoText, clInfoBk};
    for (TColor c : named) EXPECT_EQ(ColorToRGB(c) & ~0xFFFFFF, 0) << (c & 0xFF);
    // Text colours contrast with their backgrounds.
    EXPECT_NE(ColorToRGB(clBtnText), ColorToRGB(clBtnFace));
    EXPECT_NE(ColorToRGB(clInfoText), ColorToRGB(clInfoBk));
    EXPECT_NE(ColorToRGB(clHighlightText), ColorToRGB(clHighlight));
}
