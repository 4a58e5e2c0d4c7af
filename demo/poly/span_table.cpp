#include "demo/poly/span_table.h"

#include <cstring>

namespace demo {

SpanRow SpanTable[kSpanRows];
SpanColours SpanColourTable[kSpanRows];
WalkPoint WalkPosition;

void ResetSpanTables() {
  std::memset(SpanTable, 0, sizeof SpanTable);
  std::memset(SpanColourTable, 0, sizeof SpanColourTable);
  WalkPosition = {};
}

}  // namespace demo
