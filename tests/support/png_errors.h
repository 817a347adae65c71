// The component's errors by the name of their kind, so that a test can
// compare the kind raised with the one expected (and print both).
#pragma once

#include <functional>
#include <string>

#include "png/pngimage.h"
#include "support/bytes.h"

namespace testsupport {

// The name of the error kind the action raises, "none" when it raises
// nothing, "other: <message>" for an error that is not one of the kinds.
// The message of what it raises goes into *message when asked for.
std::string ErrorKindOf(const std::function<void()>& action, std::string* message = nullptr);

// Reads the bytes into the image and returns the error kind (as ErrorKindOf).
std::string ReadError(TPNGObject& png, const Bytes& bytes, std::string* message = nullptr);

}  // namespace testsupport
