// The scan-line rasteriser's working state: per screen row the left and right
// end of the polygon being filled (and, for the shaded fills, the colours at
// those ends, side by side with them so that an edge step or a row touches one
// entry), and the corner where the next edge starts. Only the rows a fill is
// working on mean anything, and only during that fill; not re-entrant. A fill
// sets a row's ends before its edges; the colours stay as the last fill that
// moved that end left them.
#pragma once

#include <cstdint>

namespace demo {

constexpr int kSpanRows = 200;

struct SpanRow {
  int16_t left;
  int16_t right;
  uint16_t leftColour;
  uint16_t rightColour;
};

struct WalkPoint {
  int16_t row;
  int16_t column;
};

extern SpanRow SpanTable[kSpanRows];
extern WalkPoint WalkPosition;

}  // namespace demo
