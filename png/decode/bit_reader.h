// Reads deflate data from a bit on, lowest bit first. Internal to the
// component: the block header check and the whole-block inflater share it.
#pragma once

#include <cstdint>
#include <cstring>

class TBitReader {
public:
    // Reads data[0, bytes) from bit `bit` on; bit / 8 must be below bytes.
    TBitReader(const uint8_t* data, int64_t bytes, uint64_t bit)
        : Data_(data), Next_(data + bit / 8 + 1), End_(data + bytes), Hold_(data[bit / 8] >> (bit % 8)),
          Bits_(8 - int(bit % 8)) {}

    // At least n (up to 56) bits are held; false where the input ends
    // first.
    bool Need(int n) {
        if (Bits_ < n) Fill();
        return Bits_ >= n;
    }
    // Fills the hold with at least 56 bits, or as far as the input allows.
    void Fill() {
        if (End_ - Next_ >= 8) {
            uint64_t more;
            std::memcpy(&more, Next_, 8);
            Hold_ |= more << Bits_;
            Next_ += (63 - Bits_) >> 3;
            Bits_ |= 56;
            return;
        }
        while (Bits_ <= 56 && Next_ != End_) {
            Hold_ |= uint64_t(*Next_++) << Bits_;
            Bits_ += 8;
        }
    }
    // The bits held (at most 64 counted; those beyond are 0). Below 0 once
    // more bits have been dropped than the input holds.
    int Held() const { return Bits_; }
    uint32_t Peek(int n) const { return uint32_t(Hold_) & ((1u << n) - 1); }
    void Drop(int n) {
        Hold_ >>= n;
        Bits_ -= n;
    }
    // Takes n bits (Need(n) first).
    uint32_t Take(int n) {
        const uint32_t value = Peek(n);
        Drop(n);
        return value;
    }
    // Drops the bits up to the next byte boundary.
    void Align() { Drop(Bits_ & 7); }
    // The bit the reader is at, counted from the lowest bit of data[0]
    // (beyond the input where Held() is below 0).
    uint64_t Position() const { return uint64_t(int64_t(Next_ - Data_) * 8 - Bits_); }
    // Where Held() is a whole number of bytes (after Align): the bytes
    // from the reader's position on, and how many the input still has.
    const uint8_t* BytePosition() const { return Next_ - Bits_ / 8; }
    int64_t BytesLeft() const { return End_ - BytePosition(); }

    // The reader's state, for a loop that keeps it in registers of its own
    // (block_inflate.cpp): the next byte to read, the bits held and how
    // many.
    struct TState {
        const uint8_t* Next;
        uint64_t Hold;
        int Bits;
    };
    TState State() const { return {Next_, Hold_, Bits_}; }
    void SetState(const TState& state) {
        Next_ = state.Next;
        Hold_ = state.Hold;
        Bits_ = state.Bits;
    }
    const uint8_t* End() const { return End_; }

private:
    const uint8_t* Data_;
    const uint8_t* Next_;
    const uint8_t* End_;
    uint64_t Hold_;
    int Bits_;
};
