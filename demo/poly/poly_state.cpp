/*
 * Delegates to the three modules' own resets, since each keeps its state itself.
 */
#include "demo/poly/poly_state.h"

#include "demo/poly/depth_list.h"
#include "demo/poly/shade_count.h"
#include "demo/poly/span_table.h"

namespace demo {

void ResetPolygonEngine() {
  ResetDepthList();
  ResetShadeCount();
  ResetSpanTables();
}

}  // namespace demo
