/*
 * Derives a frame's colours from the frame number, using the picture's palette as input and the
 * working table as output. Entries outside a phase's range keep what earlier frames left there, so
 * the working table must start as a copy of the picture's palette and frames must run in order.
 */
#include "demo/fx/opening_palette.h"

namespace demo {

namespace {

constexpr int kPanelEntries = 10;
constexpr int kLitEntries = 64;  // 10..63 stay lit while the rest sinks
constexpr int kSinkEntry = 5;
constexpr uint16_t kFadeInEnd = 64;
constexpr uint16_t kSinkEnd = 192;
constexpr uint16_t kFadeOutStart = 256;

void FadeInFromFirst(int t, const uint8_t* p, uint8_t* w) {
  // Entry 0 supplies the starting colour, with i % 3 choosing its red, green or blue.
  for (int i = 3 * kPanelEntries; i < 768; ++i)
    w[i] = uint8_t((p[i % 3] * (63 - t) + p[i] * t) >> 6);
}

void SinkTowardsFifth(int u, const uint8_t* p, uint8_t* w) {
  for (int i = 3 * kLitEntries; i < 768; ++i)
    w[i] = uint8_t((p[i] * (128 - u) + p[3 * kSinkEntry + i % 3] * u) >> 7);
}

void FadeAllToBlack(int v, uint8_t* p, uint8_t* w) {
  // Only v = 0 replaces these source colours, so skipping frame 256 would make the upper entries
  // jump back to the picture's own colours.
  if (v == 0)
    for (int i = 3 * kLitEntries; i < 768; ++i) p[i] = p[3 * kSinkEntry + i % 3];
  for (int i = 0; i < 768; ++i) w[i] = uint8_t((p[i] * (63 - v)) >> 6);
}

}  // namespace

bool OpeningPaletteStep(uint16_t t, uint8_t* picture, uint8_t* working) {
  if (t < kFadeInEnd) {
    FadeInFromFirst(t, picture, working);
  } else if (t < kSinkEnd) {
    SinkTowardsFifth(t - kFadeInEnd, picture, working);
  } else if (t < kFadeOutStart) {
    return false;
  } else {
    FadeAllToBlack(t - kFadeOutStart, picture, working);
  }
  return true;
}

int16_t OpeningDistortion(uint16_t t) {
  // Falls by one every two frames, from 110 at frame 0 to 15 at frame 191.
  return t < kSinkEnd ? int16_t(110 - t / 2) : int16_t(0);
}

}  // namespace demo
