// The message texts of the PNG component's errors, written out here
// character for character as the component must give them: the tests'
// oracle for every text. The spelling ("readed", "corruped", "can not be
// resize") and the line breaks (\r\n) are the texts' own and stay.
#pragma once

namespace testsupport {
namespace pngtext {

// A backslash and quote stand for a plain quote in the text. The array's sizeof includes the
// terminating zero, one more than the text's length.
inline constexpr char CriticalPart[] =
    "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
// Adjacent literals join with nothing between them, so the space that ends the first piece is part
// of the text. Wrapping the lines differently must keep it.
inline constexpr char CompressionScheme[] =
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
    "decoded.";
inline constexpr char InterlaceScheme[] =
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
inline constexpr char ChunksMustBeCompatible[] = "The chunks must be compatible to be assigned.";
inline constexpr char UnexpectedEnd[] =
    "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.";
inline constexpr char NoData[] = "This \"Portable Network Graphics\" image contains no data.";
inline constexpr char CannotResize[] =
    "The \"Portable Network Graphics\" image can not be resize by changing width and height properties. Try "
    "assigning the image from a bitmap.";
inline constexpr char OutOfResources[] =
    "Some operation could not be performed because the system is out of resources. Close some windows and try "
    "again.";
inline constexpr char NoValidHeader[] =
    "This operation is not valid because the current image contains no valid header.";
// Ends without a full stop, as CorruptIhdr does; a comparison of whole texts fails if one is
// added.
inline constexpr char CrcError[] =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)";
// The chunk name is in lower case here, but in capitals in IhdrNotFirst and SecondHeader.
inline constexpr char CorruptIhdr[] =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) "
    "might be corrupted";
inline constexpr char MissingImageParts[] =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
// Followed directly by zlib's description of its return code.
inline constexpr char Decompress[] =
    "Could not decompress the image because it contains invalid compressed data.\r\n Description: ";
inline constexpr char InvalidPalette[] = "The \"Portable Network Graphics\" image contains an invalid palette.";
inline constexpr char InvalidFileHeader[] =
    "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid "
    "header. This file may be corruped, try obtaining it again.";
// The line break follows the full stop directly, with no space on either side, and the text closes
// with the parenthesis.
inline constexpr char IhdrNotFirst[] =
    "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the "
    "first)";
// 65535 is 2^16 - 1. As worded, a side of exactly 65535 pixels is within the limit and 65536 is
// not.
inline constexpr char SizeExceeds[] =
    "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
    "maximum size, which is 65535 pixels length.";
inline constexpr char MissingPaletteEntry[] = "There is no such palette entry.";

// The component's own refusals.
inline constexpr char ChunkTooLong[] =
    "This \"Portable Network Graphics\" image is invalid because one of its parts declares a length above "
    "2147483647 bytes.";
// 1 GiB is 1073741824 bytes. A size within the limit of SizeExceeds can still go beyond it: 65535
// x 65535 pixels at one byte each take 4294836225 bytes.
inline constexpr char StorageTooLarge[] =
    "This \"Portable Network Graphics\" image is not supported because its pixels would need more than 1 GiB of "
    "memory.";
// One such combination is color type 2 (RGB) with bit depth 4, since the standard gives RGB only
// the depths 8 and 16.
inline constexpr char UnsupportedFormat[] =
    "This \"Portable Network Graphics\" image uses a combination of color type and bit depth that the PNG "
    "standard does not allow.";
// The range is zlib's 0 (stored) to 9 (best compression); zlib's -1 for its default level lies
// outside it.
inline constexpr char InvalidDeflateLevel[] =
    "The \"Portable Network Graphics\" image could not be written because its compression level is not between 0 "
    "and 9.";
// A finished sentence, while Compress ends in a colon and a space for the text that follows it.
inline constexpr char DeflateInit[] =
    "The \"Portable Network Graphics\" image could not be written because the compressor could not be started.";
// Followed directly by zlib's description of its return code.
inline constexpr char Compress[] = "Could not compress the image because the compressor failed.\r\n Description: ";
// Concerns the number of headers, where IhdrNotFirst concerns the position of the header.
inline constexpr char SecondHeader[] =
    "This \"Portable Network Graphics\" image is invalid because it holds more than one header (IHDR chunk).";
// The wording is "more than", so exactly 4096 chunks are within the limit.
inline constexpr char TooManyChunks[] =
    "This \"Portable Network Graphics\" image is not supported because it holds more than 4096 chunks.";
// 64 MiB is 67108864 bytes, a sum over the chunks together rather than a limit for one of them.
inline constexpr char TooMuchChunkData[] =
    "This \"Portable Network Graphics\" image is not supported because its chunks hold more than 64 MiB of data "
    "besides the image.";
// For a palette that is absent; InvalidPalette is the text for one that is there but wrong.
inline constexpr char NoPalette[] = "This \"Portable Network Graphics\" image has indexed colors but no palette.";

}  // namespace pngtext
}  // namespace testsupport
