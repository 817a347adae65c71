// The message texts of the PNG component, in English. Each error kind of
// pngimage.h is raised with one of these texts, used as it stands.
#pragma once

// Defines the user-visible wording of the errors as compile-time string constants, with no logic
// or state. Being constexpr at namespace scope, each constant has internal linkage, so several
// source files can include the header without a separate definition. Limits such as 65535 or 64
// MiB are typed into the sentences as plain digits, so a changed limit must be changed here by
// hand too. Most texts are complete sentences, but the decompress and compress ones end open for a
// description to follow.
constexpr const char* EPngCriticalPartText =
    "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
constexpr const char* EPngCompressionSchemeText =
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be decoded.";
constexpr const char* EPngInterlaceSchemeText =
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
constexpr const char* EPngChunksMustBeCompatibleText =
    "The chunks must be compatible to be assigned.";
constexpr const char* EPngUnexpectedEndText =
    "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.";
constexpr const char* EPngNoDataText =
    "This \"Portable Network Graphics\" image contains no data.";
constexpr const char* EPngCannotResizeText =
    "The \"Portable Network Graphics\" image can not be resize by changing width and height properties. Try assigning the image "
    "from a bitmap.";
// Adjacent literals are joined with nothing between them, so the space after "some" must stay or
// the words run together.
constexpr const char* EPngOutOfResourcesText =
    "Some operation could not be performed because the system is out of resources. Close some "
    "windows and try again.";
constexpr const char* EPngNoValidHeaderText =
    "This operation is not valid because the current image contains no valid header.";
constexpr const char* EPngCrcErrorText =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)";
constexpr const char* EPngCorruptIhdrText =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) might be corrupted";
constexpr const char* EPngMissingImagePartsText =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
// The zlib result text goes directly behind the trailing space: for code -3 the message ends in
// "Description: data error (-3)".
constexpr const char* EPngDecompressText =
    "Could not decompress the image because it contains invalid compressed data.\r\n"
    " Description: ";
constexpr const char* EPngInvalidPaletteText =
    "The \"Portable Network Graphics\" image contains an invalid palette.";
constexpr const char* EPngInvalidFileHeaderText =
    "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid header. This file may be corruped, try obtaining it "
    "again.";
constexpr const char* EPngIhdrNotFirstText =
    "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the first)";
// By this wording a side of 65535 pixels still passes and 65536 is the first one refused.
constexpr const char* EPngSizeExceedsText =
    "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the maximum size, "
    "which is 65535 pixels length.";
constexpr const char* EPngMissingPaletteEntryText = "There is no such palette entry.";

// Texts of this implementation's own refusals.
constexpr const char* EPngChunkTooLongText =
    "This \"Portable Network Graphics\" image is invalid because one of its parts declares a length above 2147483647 bytes.";
// The side limit alone does not bound memory: 65535 x 65535 pixels at one byte each already need
// about 4 GiB.
constexpr const char* EPngStorageTooLargeText =
    "This \"Portable Network Graphics\" image is not supported because its pixels would need more than 1 GiB of memory.";
constexpr const char* EPngUnsupportedFormatText =
    "This \"Portable Network Graphics\" image uses a combination of color type and bit depth that the PNG standard does not allow.";
// Both ends are included: 0 stores without compressing, 9 compresses hardest.
constexpr const char* EPngInvalidDeflateLevelText =
    "The \"Portable Network Graphics\" image could not be written because its compression level is not between 0 and 9.";
constexpr const char* EPngDeflateInitText =
    "The \"Portable Network Graphics\" image could not be written because the compressor could not be started.";
// Ends open like the decompress text, so keep the trailing space.
constexpr const char* EPngCompressText =
    "Could not compress the image because the compressor failed.\r\n"
    " Description: ";
constexpr const char* EPngSecondHeaderText =
    "This \"Portable Network Graphics\" image is invalid because it holds more than one header (IHDR chunk).";
constexpr const char* EPngTooManyChunksText =
    "This \"Portable Network Graphics\" image is not supported because it holds more than 4096 chunks.";
// Separate from the chunk count limit, since a few chunks with large declared lengths could exceed
// 64 MiB (67108864 bytes) on their own.
constexpr const char* EPngTooMuchChunkDataText =
    "This \"Portable Network Graphics\" image is not supported because its chunks hold more than 64 MiB of data "
    "besides the image.";
// Indexed pixels are only palette positions, so without a palette they have no colors; a palette
// that is present but bad has its own text.
constexpr const char* EPngNoPaletteText =
    "This \"Portable Network Graphics\" image has indexed colors but no palette.";
