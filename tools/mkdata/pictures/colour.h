// Colours of the art in working precision: components 0..1 in linear steps of
// the DAC, mixed and graded before they are reduced to a palette.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tools/mkdata/image.h"

namespace mkdata::art {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator-(Rgb a, Rgb b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Rgb operator*(Rgb a, double k) {
  return {a.r * k, a.g * k, a.b * k};
}
inline Rgb operator*(Rgb a, Rgb b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b};
}

inline Rgb Mix(Rgb a, Rgb b, double t) {
  return a + (b - a) * t;
}
inline double Clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}
inline double Luma(Rgb c) {
  return 0.30 * c.r + 0.59 * c.g + 0.11 * c.b;
}
inline double Smooth(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// A colour from 8-bit components, as art is usually noted.
constexpr Rgb Hex(uint32_t rgb) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}

// A colour along evenly spaced stops, t in 0..1.
Rgb Gradient(std::initializer_list<Rgb> stops, double t);
Rgb Gradient(const std::vector<Rgb>& stops, double t);

// The palette entry as the DAC will show it: 6-bit steps, stored in 8 bits
// with the top bits repeated so that full intensity reads 255.
void SetEntry(Image& image, int index, Rgb colour);
Rgb Entry(const Image& image, int index);

// Entries first .. first + count - 1 along the stops, dark to bright when the
// stops are.
void SetRamp(Image& image, int first, int count, std::initializer_list<Rgb> stops);

}  // namespace mkdata::art
