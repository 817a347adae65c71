// The system clipboard behind the toolkit's clipboard once the application
// has started.
#include <gtest/gtest.h>

#include "support/app_support.h"
#include "toolkit/clipbrd.h"

TEST(SystemClipboard, BitmapsTravelThroughTheSystemClipboard) {
    testsupport::StartApplication();
    TBitmap original;
    original.SetPixelFormat(pf24bit);
    original.SetSize(3, 2);
    for (int y = 0; y < 2; ++y) {
        auto* row = static_cast<uint8_t*>(original.ScanLine(y));
        for (int i = 0; i < 9; ++i) row[i] = uint8_t(20 * y + 7 * i + 1);
    }
    Clipboard()->Assign(&original);
    // The toolkit forgets its own copy; what comes back is the system's.
    Clipboard()->Clear();
    ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    TBitmap back;
    back.Assign(Clipboard());
    ASSERT_EQ(3, back.Width());
    ASSERT_EQ(2, back.Height());
    back.SetPixelFormat(pf24bit);
    for (int y = 0; y < 2; ++y) {
        const auto* row = static_cast<const uint8_t*>(back.ScanLine(y));
        for (int i = 0; i < 9; ++i) EXPECT_EQ(20 * y + 7 * i + 1, row[i]) << "row " << y << " byte " << i;
    }
}
