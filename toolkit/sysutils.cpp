// Formatting, system error texts and the toolkit's message texts.
#include "toolkit/sysutils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char small[256];
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string result;
    if (length < 0) {
        result = format;  // a broken format: keep its text rather than nothing
    } else if (static_cast<size_t>(length) < sizeof small) {
        result.assign(small, static_cast<size_t>(length));
    } else {
        std::vector<char> large(static_cast<size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        result.assign(large.data(), static_cast<size_t>(length));
    }
    va_end(again);
    return result;
}

namespace {

// strerror_r comes in two flavours; overloads pick the text from either.
// GNU: returns the text (possibly not in the buffer).
[[maybe_unused]] const char* ErrorText(const char* result, const char*) { return result; }
// XSI: returns 0 and fills the buffer.
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}

}  // namespace

std::string SysErrorMessage(int error) {
    char buffer[256] = {};
    const char* text = ErrorText(strerror_r(error, buffer, sizeof buffer), buffer);
    if (text == nullptr || *text == '\0') return Format("Unknown error %d", error);
    return text;
}

const char* const SAssignError = "Cannot assign a %s to a %s";
const char* const SFOpenErrorEx = "Cannot open file \"%s\". %s";
const char* const SFCreateErrorEx = "Cannot create file \"%s\". %s";
const char* const SReadError = "Stream read error";
const char* const SWriteError = "Stream write error";
const char* const SFReadErrorEx = "Cannot read file \"%s\". %s";
const char* const SFWriteErrorEx = "Cannot write file \"%s\". %s";
const char* const SInvalidCast = "Invalid class typecast";
const char* const SOutOfMemory = "Out of memory";
const char* const SOutOfResources = "Out of system resources";
const char* const SUnknownExtension = "Unknown picture file extension (.%s)";
const char* const SInvalidBitmap = "Bitmap image is not valid";
const char* const SUnknownClipboardFormat = "Unsupported clipboard format";
