/*
 * Turns a palette into a series of DAC tables, one per step. Each fade loops over its step number
 * and hands WriteFadeStep a component function that scales one byte; WriteDac then sends the whole
 * table and sets the pace. The step count n is a divisor, so it must be positive.
 */
#include "demo/gfx/fades.h"

#include "demo/gfx/palette.h"
#include "demo/gfx/screen.h"

namespace demo {

uint8_t FadeOutComponent(uint8_t c, int16_t k, int16_t n) {
  // With c = 255 the product fits 16 signed bits up to k = 128 (32640).
  int16_t product = int16_t(c * k);
  return uint8_t(int16_t(product / n) >> 2);
}

uint8_t FadeInComponent(uint8_t c, int16_t i, int16_t n) {
  return uint8_t((c * i / n) >> 2);
}

uint8_t FadeFromWhiteComponent(uint8_t c, int16_t s, int16_t n) {
  return uint8_t(((c * s + 255 * (n - s)) / n) >> 2);
}

namespace {

template <typename Component>
void WriteFadeStep(const uint8_t* palette, int16_t step, int16_t n, Component component) {
  uint8_t dac[kPaletteComponents];
  for (int i = 0; i < kPaletteComponents; ++i) dac[i] = component(palette[i], step, n);
  WriteDac(dac);
}

}  // namespace

void FadeOut(const uint8_t* palette, int16_t n) {
  for (int16_t k = n; k >= 0; --k) WriteFadeStep(palette, k, n, FadeOutComponent);
}

void FadeIn(const uint8_t* palette, int16_t n) {
  for (int16_t i = 0; i <= n; ++i) WriteFadeStep(palette, i, n, FadeInComponent);
}

void FadeFromWhite(const uint8_t* palette, int16_t n) {
  for (int16_t s = 0; s < n; ++s) WriteFadeStep(palette, s, n, FadeFromWhiteComponent);
}

void FadeOutScreen(int16_t n) {
  WaitRetrace();
  uint8_t shown[kPaletteComponents];
  ReadDac(shown);
  // Back to the 8-bit scale: 63 becomes 252, which the fade's final shift turns into 63 again.
  for (uint8_t& component : shown) component = uint8_t(component * 4);
  FadeOut(shown, n);
}

}  // namespace demo
