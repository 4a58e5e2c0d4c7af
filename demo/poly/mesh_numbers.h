// The number conversions of the mesh readers, as a DOS C library makes them.
#pragma once

#include <cstdint>

namespace demo {

// Leading blanks, an optional sign, then decimal digits up to the first other
// character; 0 when there are none. The value wraps at 32 bits, so its low 16
// bits are what a 16-bit conversion gives.
int32_t DecimalInteger(const char* text);

// A decimal floating-point number (blanks, sign, digits, point, exponent; no
// hexadecimal, infinity or NaN spellings) in single precision, truncated
// towards zero to 32 bits; a value beyond 32 bits gives 80000000h, as the
// processor's conversion does. 0 when the text holds no number.
int32_t TruncatedCoordinate(const char* text);

}  // namespace demo
