// The headers of a BMP file.
#include "toolkit/bmpformat.h"

namespace {

// Builds the front of a BMP file in memory, byte by byte, so that neither structure padding nor
// the machine's byte order affects it. The order of the Put calls is the file layout itself, so
// adding, dropping or moving one shifts every field after it.
constexpr uint16_t BmpSignature = 0x4D42;  // "BM"
constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

// Rounds the bits up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes.
int64_t BmpRowBytes(int64_t width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

std::vector<uint8_t> BmpFileHeaders(int32_t width, int32_t height, int bitCount,
                                    const std::vector<RGBQUAD>& table) {
    const int64_t pixelBytes = BmpRowBytes(width, bitCount) * height;
    // With 16 colours the rows start at 14 + 40 + 64 = 118.
    const uint32_t offBits = FileHeaderSize + InfoHeaderSize + uint32_t(table.size()) * 4;
    std::vector<uint8_t> head;
    head.reserve(offBits);
    Put16(head, BmpSignature);
    Put32(head, uint32_t(offBits + pixelBytes));
    Put32(head, 0);  // two reserved words
    Put32(head, offBits);
    Put32(head, InfoHeaderSize);
    Put32(head, uint32_t(width));
    Put32(head, uint32_t(height));  // positive: rows bottom-up
    Put16(head, 1);
    Put16(head, uint32_t(bitCount));
    Put32(head, BI_RGB);
    Put32(head, uint32_t(pixelBytes));
    Put32(head, 0);  // pixels per metre
    Put32(head, 0);
    Put32(head, uint32_t(table.size()));
    Put32(head, 0);
    for (const RGBQUAD& q : table) {
        head.push_back(q.rgbBlue);
        head.push_back(q.rgbGreen);
        head.push_back(q.rgbRed);
        head.push_back(0);
    }
    return head;
}
