/*
 * Defines the scan-line fills' shared working state and registers both objects for RestoreFresh.
 */
#include "demo/poly/span_table.h"

#include "demo/runtime/kept_fresh.h"

namespace demo {

SpanRow SpanTable[kSpanRows];
WalkPoint WalkPosition;

namespace {

KeptFresh freshSpanTable(SpanTable);
KeptFresh freshWalkPosition(WalkPosition);

}  // namespace

}  // namespace demo
