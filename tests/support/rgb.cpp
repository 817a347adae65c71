/*
 * Prints colours in decimal; the casts keep bytes from printing as characters.
 */
#include "support/rgb.h"

namespace testsupport {

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << int(c.R) << "," << int(c.G) << "," << int(c.B) << ")";
}

}  // namespace testsupport
