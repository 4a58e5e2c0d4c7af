/*
 * Converts the number at the start of a text by scanning it by hand, so that the accepted
 * spellings and the results for oversized values are fixed here; strtod sees only characters
 * already accepted.
 */
#include "demo/poly/mesh_numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace demo {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

const char* SkipDigits(const char* p) {
  while (IsDigit(*p)) ++p;
  return p;
}

}  // namespace

int32_t DecimalInteger(const char* text) {
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint32_t value = 0;
  // Unsigned arithmetic makes overflow wrap: "4294967297" gives 1.
  for (; IsDigit(*p); ++p) value = value * 10 + uint32_t(*p - '0');
  return int32_t(negative ? 0u - value : value);
}

int32_t TruncatedCoordinate(const char* text) {
  const char* p = text;
  while (IsBlank(*p)) ++p;
  const char* begin = p;
  if (*p == '-' || *p == '+') ++p;
  const char* digits = p;
  p = SkipDigits(p);
  bool anyDigit = p != digits;
  if (*p == '.') {
    const char* fraction = ++p;
    p = SkipDigits(p);
    anyDigit = anyDigit || p != fraction;
  }
  if (!anyDigit) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* exponent = p + 1;
    if (*exponent == '-' || *exponent == '+') ++exponent;
    // An exponent mark without digits is left out, so "5e+" reads as 5.
    if (IsDigit(*exponent)) p = SkipDigits(exponent);
  }
  // Rounding to single precision comes before truncation and can change the result: "0.99999999"
  // becomes 1, not 0.
  const float value = float(std::strtod(std::string(begin, p).c_str(), nullptr));
  const float truncated = std::trunc(value);
  if (!(truncated >= -2147483648.0f && truncated < 2147483648.0f)) return INT32_MIN;
  return int32_t(truncated);
}

}  // namespace demo
