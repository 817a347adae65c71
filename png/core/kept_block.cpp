// A block of memory kept per thread from one use to the next.
#include "png/core/kept_block.h"

#include <cstdlib>

TKeptBlock::~TKeptBlock() {
    std::free(Block_);
    Block_ = nullptr;
    Closed_ = true;
}

void* TKeptBlock::Take(size_t bytes, size_t& held) {
    if (Block_ && Bytes_ >= bytes) {
        void* block = Block_;
        held = Bytes_;
        Block_ = nullptr;
        return block;
    }
    held = bytes;
    return std::malloc(bytes);
}

void TKeptBlock::Return(void* block, size_t bytes, size_t maxKept) {
    if (Closed_ || bytes > maxKept || (Block_ && Bytes_ >= bytes)) {
        std::free(block);
        return;
    }
    std::free(Block_);
    Block_ = block;
    Bytes_ = bytes;
}
