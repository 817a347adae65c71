// The block kept from one use to the next (a small image's scanline areas,
// the header object): a request it holds gets it back, a larger one a new
// block; of two returned the larger is kept, and none beyond the bound.
#include <gtest/gtest.h>

#include <cstdlib>

#include "png/core/kept_block.h"

namespace {

TEST(KeptBlock, ServesWhatFitsAndKeepsTheLarger) {
    TKeptBlock kept;
    size_t held = 0;
    void* first = kept.Take(1000, held);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(held, 1000u);
    kept.Return(first, held, 4096);

    // Smaller and equal requests get it back, with its own size.
    void* again = kept.Take(300, held);
    EXPECT_EQ(again, first);
    EXPECT_EQ(held, 1000u);
    kept.Return(again, held, 4096);

    // A larger request gets a new block; the kept one stays.
    size_t largerHeld = 0;
    void* larger = kept.Take(2000, largerHeld);
    EXPECT_NE(larger, first);
    EXPECT_EQ(largerHeld, 2000u);
    void* stillKept = kept.Take(1000, held);
    EXPECT_EQ(stillKept, first);

    // Of the two returned the larger is kept (the other is freed).
    kept.Return(larger, largerHeld, 4096);
    kept.Return(stillKept, held, 4096);
    EXPECT_EQ(kept.Take(10, held), larger);
    EXPECT_EQ(held, 2000u);

    // A block beyond the bound is freed, not kept.
    kept.Return(larger, held, 1999);
    void* fresh = kept.Take(10, held);
    EXPECT_EQ(held, 10u);
    std::free(fresh);
}

}  // namespace
