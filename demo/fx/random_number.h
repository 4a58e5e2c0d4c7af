// The demo program's one source of random numbers: a 32-bit linear
// congruential generator. Its sequence fixes the fractal maps, so the
// multiplier, the increment and the bits returned are part of the picture.
#pragma once

#include <cstdint>

namespace demo {

// seed = seed * 015A4E35h + 1 (modulo 2^32); returns bits 16..30 of the new
// seed, 0 .. 32767.
uint16_t RandomNumber();
// seed = s, upper half 0.
void SeedRandom(uint16_t s);

// The seed a freshly loaded program starts from: 1.
void ResetRandom();

}  // namespace demo
