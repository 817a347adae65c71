// Palettes and MulDiv.
#include <climits>

#include "gdi_fixture.h"

namespace {

class Palettes : public GdiTest {};

// LOGPALETTE declares room for a single entry, so the three in `more` follow it directly in memory
// and palPalEntry can be filled up to index 3.
struct Palette4 {
    LOGPALETTE head;
    PALETTEENTRY more[3];
};

TEST_F(Palettes, NearestIndexBySquaredDistanceFirstOnTies) {
    Palette4 logical{};
    logical.head.palVersion = 0x300;
    logical.head.palNumEntries = 4;
    PALETTEENTRY* e = logical.head.palPalEntry;
    e[0] = {0, 0, 0, 0};
    e[1] = {100, 100, 100, 0};
    e[2] = {200, 0, 0, 0};
    e[3] = {100, 100, 100, 0};  // a duplicate of entry 1
    HPALETTE palette = CreatePalette(&logical.head);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(0, 0, 0)), 0u);
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(99, 101, 100)), 1u) << "first of two equal entries";
    // Each channel is 50 away from both entries, a squared distance of 7500 either way, so the
    // lower index wins.
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(50, 50, 50)), 0u) << "a tie between 0 and 1 goes to 0";
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(160, 10, 0)), 2u);
    // The squared distances are 5700 to entry 1 (50, 40, 40) and 9700 to entry 2 (50, 60, 60).
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(150, 60, 60)), 1u);

    PALETTEENTRY out[4] = {};
    // Ten entries are asked for from index 2, but only 2 and 3 exist, so two are copied and
    // counted.
    EXPECT_EQ(GetPaletteEntries(palette, 2, 10, out), 2u);
    EXPECT_EQ(out[0].peRed, 200);
    WORD count = 0;
    EXPECT_EQ(GetObjectA(palette, sizeof count, &count), int(sizeof count));
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(0, 0, 0)), CLR_INVALID);

    logical.head.palVersion = 0x200;
    EXPECT_EQ(CreatePalette(&logical.head), nullptr);
}

TEST(MulDivTest, RoundsToNearestHalfAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    };
    // -1 answers both a zero divisor and a quotient that does not fit an int, such as INT_MAX * 2
    // / 1. The product alone may exceed 32 bits: 65536 * 65536 / 65536 must still give 65536.
    for (const Case k : {Case{5, 3, 2, 8}, Case{-5, 3, 2, -8}, Case{5, -3, -2, 8}, Case{5, 3, -2, -8},
                         Case{1, 1, 2, 1}, Case{-1, 1, 2, -1}, Case{7, 1, 3, 2}, Case{8, 1, 3, 3},
                         Case{-8, 1, 3, -3}, Case{0, 5, 7, 0}, Case{1, 1, 0, -1},
                         Case{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, Case{65536, 65536, 65536, 65536},
                         Case{INT_MIN, 2, 2, INT_MIN}, Case{INT_MAX, 2, 1, -1}, Case{255, 100, 255, 100},
                         Case{2, 3, 4, 2}, Case{-2, 3, 4, -2}}) {
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expected) << k.a << " * " << k.b << " / " << k.c;
    }
}

}  // namespace
