/*
 * Blends colours along stops and moves them in and out of an image's palette. Writing rounds each
 * component to one of 64 steps, so reading an entry back gives the stored step, not the original
 * colour.
 */
#include "tools/mkdata/pictures/colour.h"

#include <cmath>

namespace mkdata::art {
namespace {

uint8_t DacComponent(double v) {
  const int six = static_cast<int>(std::lround(Clamp01(v) * 63.0));
  // Step 63 gives 252 + 3 = 255 and step 32 gives 128 + 2 = 130; shifting right by two recovers
  // the step.
  return static_cast<uint8_t>(six * 4 + six / 16);
}

}  // namespace

Rgb Gradient(const std::vector<Rgb>& stops, double t) {
  if (stops.size() == 1) return stops.front();
  const double position = Clamp01(t) * static_cast<double>(stops.size() - 1);
  // At t = 1 the cap keeps i + 1 on the last stop, with a fraction of 1.
  const size_t i = std::min(static_cast<size_t>(position), stops.size() - 2);
  return Mix(stops[i], stops[i + 1], position - static_cast<double>(i));
}

Rgb Gradient(std::initializer_list<Rgb> stops, double t) {
  return Gradient(std::vector<Rgb>(stops), t);
}

void SetEntry(Image& image, int index, Rgb colour) {
  const auto at = static_cast<size_t>(3 * index);
  image.palette[at + 0] = DacComponent(colour.r);
  image.palette[at + 1] = DacComponent(colour.g);
  image.palette[at + 2] = DacComponent(colour.b);
}

Rgb Entry(const Image& image, int index) {
  const auto at = static_cast<size_t>(3 * index);
  return {(image.palette[at] >> 2) / 63.0, (image.palette[at + 1] >> 2) / 63.0,
          (image.palette[at + 2] >> 2) / 63.0};
}

void SetRamp(Image& image, int first, int count, std::initializer_list<Rgb> stops) {
  const std::vector<Rgb> list(stops);
  for (int i = 0; i < count; ++i) {
    SetEntry(image, first + i, Gradient(list, count == 1 ? 0.0 : i / double(count - 1)));
  }
}

}  // namespace mkdata::art
