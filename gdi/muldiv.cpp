// The kernel's MulDiv.
#include <cstdint>
#include <cstdlib>

#include "gdi/wingdi.h"

// number × numerator / denominator with a 64-bit intermediate, rounded to the
// nearest integer, halves away from zero; -1 when the denominator is 0 or the
// result does not fit into an int.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const int64_t product = int64_t(number) * numerator;
    int64_t quotient = product / denominator;
    const int64_t remainder = product % denominator;
    if (2 * std::llabs(remainder) >= std::llabs(int64_t(denominator)))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (quotient > INT32_MAX || quotient < INT32_MIN) return -1;
    return int(quotient);
}
