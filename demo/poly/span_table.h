// The scan-line rasteriser's working state: per screen row the left and right
// end of the polygon being filled (and, for the shaded fills, the colours at
// those ends), and the corner where the next edge starts. Only the rows a fill
// is working on mean anything, and only during that fill; not re-entrant.
#pragma once

#include <cstdint>

namespace demo {

constexpr int kSpanRows = 200;

struct SpanRow {
  int16_t left;
  int16_t right;
};

struct SpanColours {
  uint16_t left;
  uint16_t right;
};

struct WalkPoint {
  int16_t row;
  int16_t column;
};

extern SpanRow SpanTable[kSpanRows];
extern SpanColours SpanColourTable[kSpanRows];
extern WalkPoint WalkPosition;

}  // namespace demo
