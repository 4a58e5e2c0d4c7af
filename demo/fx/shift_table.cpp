/*
 * Tabulates displacements that round downwards: at strength 110, difference -1 gives -1 but 1
 * gives 0.
 */
#include "demo/fx/shift_table.h"

namespace demo {

void BuildShiftTable(int8_t* table, int16_t strength) {
  for (int k = -kShiftTableMiddle; k < kShiftTableEntries - kShiftTableMiddle; ++k)
    table[k + kShiftTableMiddle] = int8_t(int16_t(k * strength) >> 8);
}

}  // namespace demo
