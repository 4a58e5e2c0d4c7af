// Eight pixels of a colour run at once: the 8.8 accumulator's values at eight
// consecutive pixels are the start plus 0..7 steps, each wrapping in 16 bits
// as the register does, and a pixel is a value's high byte.
#pragma once

#include <cstdint>
#include <cstring>

namespace demo {

// The pixels of colour, colour + step, ... colour + 7 step, the first in the
// low byte.
inline uint64_t EightShades(uint16_t colour, uint16_t step) {
  using Lanes = uint16_t __attribute__((vector_size(16)));
  using Bytes = uint8_t __attribute__((vector_size(8)));
  const Lanes steps = Lanes{0, 1, 2, 3, 4, 5, 6, 7} * step;
  const Lanes values = (colour + steps) >> 8;
  const Bytes bytes = __builtin_convertvector(values, Bytes);
  uint64_t pixels;
  std::memcpy(&pixels, &bytes, sizeof pixels);
  return pixels;
}

inline void StoreEightPixels(uint8_t* dest, uint64_t pixels) {
  std::memcpy(dest, &pixels, 8);
}

// The first count (1..7) of eight pixels, as two stores that overlap where
// count is no power of two.
inline void StoreFewPixels(uint8_t* dest, int32_t count, uint64_t pixels) {
  if (count >= 4) {
    const uint32_t head = uint32_t(pixels), tail = uint32_t(pixels >> (8 * (count - 4)));
    std::memcpy(dest, &head, 4);
    std::memcpy(dest + count - 4, &tail, 4);
  } else if (count >= 2) {
    const uint16_t head = uint16_t(pixels), tail = uint16_t(pixels >> (8 * (count - 2)));
    std::memcpy(dest, &head, 2);
    std::memcpy(dest + count - 2, &tail, 2);
  } else {
    dest[0] = uint8_t(pixels);
  }
}

}  // namespace demo
