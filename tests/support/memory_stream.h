// Bytes into and out of the toolkit's memory stream.
#pragma once

#include "support/bytes.h"
#include "toolkit/classes.h"

namespace testsupport {

// Fills the stream with the bytes (replacing its content), position 0.
void FillStream(TMemoryStream& stream, const Bytes& bytes);
// Everything the stream holds.
Bytes StreamBytes(TMemoryStream& stream);

}  // namespace testsupport
