// 32-bit products, sums and differences that wrap as the processor's registers
// do, where the object arithmetic can leave the range.
#pragma once

#include <cstdint>

namespace demo {

inline int32_t WrapMul(int32_t a, int32_t b) {
  return int32_t(uint32_t(a) * uint32_t(b));
}
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return int32_t(uint32_t(a) + uint32_t(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return int32_t(uint32_t(a) - uint32_t(b));
}

}  // namespace demo
