// Everything a user's actions reach once a read has left an image in the
// object, whatever the read left: drawing it through each of the three
// drawing paths, converting it to a bitmap, reading every pixel and alpha
// row, setting pixels, writing the PNG again and reading that back, and
// copying the object. Errors of the component and the toolkit are expected
// answers and are swallowed; what is looked for is a crash, a sanitizer
// report, a leak or a hang (the read fuzzer's work, and the check of its
// findings).
#pragma once

#include "png/pngimage.h"

namespace testsupport {

void ExerciseImage(TPNGObject& png);

}  // namespace testsupport
