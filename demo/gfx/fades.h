// The four fades. Each step computes a whole DacPalette from the Palette and
// writes it with WriteDac, so each step costs one retrace. "/" truncates towards
// zero; each result is shifted right by 2 for the DAC.
#pragma once

#include <cstdint>

namespace demo {

// One component of one step, as the DAC receives it.
//   FadeOut, k = n .. 0:           (c * k) / n, the product in 16 bits
//   FadeIn, i = 0 .. n:            (c * i) / n
//   FadeFromWhite, s = 0 .. n - 1: (c * s + 255 * (n - s)) / n
uint8_t FadeOutComponent(uint8_t c, int16_t k, int16_t n);
uint8_t FadeInComponent(uint8_t c, int16_t i, int16_t n);
uint8_t FadeFromWhiteComponent(uint8_t c, int16_t s, int16_t n);

// From the palette to black in n + 1 steps (the first the palette itself).
void FadeOut(const uint8_t* palette, int16_t n);
// From black to the palette in n + 1 steps.
void FadeIn(const uint8_t* palette, int16_t n);
// From white towards the palette in n steps; the palette itself is never
// written, the last step is one n-th lighter.
void FadeFromWhite(const uint8_t* palette, int16_t n);
// From whatever the DAC shows to black in n + 1 steps.
void FadeOutScreen(int16_t n);

}  // namespace demo
