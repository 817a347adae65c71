/*
 * Turns the outcome of an action into a string that tests can compare: the name of the exception
 * class caught, or "none". ReadError wraps a PNG read in ErrorKindOf, which notes the message and
 * leaves the naming to KindOf.
 */
#include "support/png_errors.h"

#include "support/png_io.h"

namespace testsupport {

namespace {

std::string KindOf(const std::function<void()>& action) {
#define TESTSUPPORT_KIND(Kind) \
    catch (const Kind&) {      \
        return #Kind;          \
    }
    try {
        action();
    }
    // Handlers are tried from the top, and one for a base class also catches its derived classes,
    // so a derived class must be listed before its base to be reported by its own name.
    TESTSUPPORT_KIND(EPNGOutMemory)
    TESTSUPPORT_KIND(EPngError)
    TESTSUPPORT_KIND(EPngUnexpectedEnd)
    TESTSUPPORT_KIND(EPngInvalidCRC)
    TESTSUPPORT_KIND(EPngInvalidIHDR)
    TESTSUPPORT_KIND(EPNGMissingMultipleIDAT)
    TESTSUPPORT_KIND(EPNGZLIBError)
    TESTSUPPORT_KIND(EPNGInvalidPalette)
    TESTSUPPORT_KIND(EPNGInvalidFileHeader)
    TESTSUPPORT_KIND(EPNGIHDRNotFirst)
    TESTSUPPORT_KIND(EPNGSizeExceeds)
    TESTSUPPORT_KIND(EPNGUnknownCriticalChunk)
    TESTSUPPORT_KIND(EPNGUnknownCompression)
    TESTSUPPORT_KIND(EPNGUnknownInterlace)
    TESTSUPPORT_KIND(EPNGNoImageData)
    TESTSUPPORT_KIND(EPNGHeaderNotPresent)
    catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
#undef TESTSUPPORT_KIND
    return "none";
}

}  // namespace

std::string ErrorKindOf(const std::function<void()>& action, std::string* message) {
    return KindOf([&] {
        try {
            action();
        } catch (const std::exception& e) {
            // Written only when something is thrown; after "none" the caller's string is
            // unchanged.
            if (message) *message = e.what();
            // Rethrows the original object, so KindOf still sees its real class; throwing e would
            // copy it as a plain std::exception.
            throw;
        }
    });
}

std::string ReadError(TPNGObject& png, const Bytes& bytes, std::string* message) {
    return ErrorKindOf([&] { ReadPng(png, bytes); }, message);
}

}  // namespace testsupport
