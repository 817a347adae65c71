// Text through the toolkit's streams.
#pragma once

#include <string>

#include "toolkit/classes.h"

namespace testsupport {

// Reads up to count bytes: what the stream delivers.
inline std::string ReadAll(TStream& stream, int64_t count) {
    std::string text(size_t(count), '\0');
    text.resize(size_t(stream.Read(&text[0], count)));
    return text;
}

inline void WriteText(TStream& stream, const std::string& text) { stream.WriteBuffer(text.data(), int64_t(text.size())); }

}  // namespace testsupport
