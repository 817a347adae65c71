/*
 * Loads test bytes into a memory stream and copies its whole content back out, whatever the
 * position.
 */
#include "support/memory_stream.h"

namespace testsupport {

void FillStream(TMemoryStream& stream, const Bytes& bytes) {
    stream.Clear();
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
}

Bytes StreamBytes(TMemoryStream& stream) { return Bytes(stream.Memory(), stream.Memory() + stream.Size()); }

}  // namespace testsupport
