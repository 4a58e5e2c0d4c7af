// The display timing of mode 13h, which text mode shares here: a 25.175 MHz dot
// clock, 800 dots per line and 449 lines per frame, so one frame lasts 14.268 ms
// (70.086 Hz). Lines 0-399 are scanned; from line 400 to the end of the frame
// the display is blanked, with the vertical retrace on lines 412 and 413. The
// blanking after the retrace (35 lines, 1.1 ms) is what lets a program that
// waited for the retrace write a whole DAC table before the next frame's scan
// begins. Time 0 is the start of frame 0.
//
// Only the vertical timing shows in the status register: no program here times
// single lines, and edges every few microseconds would keep a waiting machine
// from idling.
#pragma once

#include <cstdint>

#include "machine/clock.h"

namespace tovek::vga_timing {

constexpr int64_t kDotsPerLine = 800;
constexpr int64_t kLinesPerFrame = 449;
constexpr int64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;
constexpr int64_t kVisibleLines = 400;
constexpr int64_t kRetraceFirstLine = 412;
constexpr int64_t kRetraceLines = 2;
// Offsets of the blanking and of the retrace within a frame.
constexpr int64_t kBlankingStart = kVisibleLines * kDotsPerLine;
constexpr int64_t kRetraceStart = kRetraceFirstLine * kDotsPerLine;
constexpr int64_t kRetraceEnd = kRetraceStart + kRetraceLines * kDotsPerLine;

// One dot lasts 10^9 / 25175000 ns, which is exactly 40000 / 1007 ns.
constexpr int64_t kNanosPerDotNumerator = 40000;
constexpr int64_t kNanosPerDotDenominator = 1007;

// The number of dots that have begun by time t (t >= 0).
constexpr int64_t DotsAt(Nanos t) {
  return t * kNanosPerDotDenominator / kNanosPerDotNumerator;
}
// The first time at which DotsAt reaches `dots`: the two round in opposite
// directions, so that DotsAt(t) >= d exactly when t >= TimeOfDot(d).
constexpr Nanos TimeOfDot(int64_t dots) {
  return (dots * kNanosPerDotNumerator + kNanosPerDotDenominator - 1) / kNanosPerDotDenominator;
}

// Input status register 1 (port 3DAh).
constexpr uint8_t kDisplayDisabled = 0x01;  // vertical blanking
constexpr uint8_t kVerticalRetrace = 0x08;

constexpr uint8_t StatusAtDot(int64_t dots) {
  int64_t inFrame = dots % kDotsPerFrame;
  uint8_t status = 0;
  if (inFrame >= kBlankingStart) status |= kDisplayDisabled;
  if (inFrame >= kRetraceStart && inFrame < kRetraceEnd) status |= kVerticalRetrace;
  return status;
}

// Retrace starts and frame starts (frame 0 not counted) up to and including `dots`.
constexpr int64_t RetraceStartsBy(int64_t dots) {
  return dots < kRetraceStart ? 0 : (dots - kRetraceStart) / kDotsPerFrame + 1;
}
constexpr int64_t FrameStartsBy(int64_t dots) {
  return dots / kDotsPerFrame;
}

// The start of the frame after the one `dots` falls in.
constexpr int64_t NextFrameStart(int64_t dots) {
  return (FrameStartsBy(dots) + 1) * kDotsPerFrame;
}
// The first retrace start after `dots`.
constexpr int64_t NextRetraceStart(int64_t dots) {
  return RetraceStartsBy(dots) * kDotsPerFrame + kRetraceStart;
}
// The first change of the status register after `dots` (the start of the
// blanking, the start or end of the retrace) or the start of the next frame.
constexpr int64_t NextEdge(int64_t dots) {
  int64_t frameStart = dots - dots % kDotsPerFrame;
  for (int64_t edge : {kBlankingStart, kRetraceStart, kRetraceEnd}) {
    if (dots < frameStart + edge) return frameStart + edge;
  }
  return frameStart + kDotsPerFrame;
}

}  // namespace tovek::vga_timing
