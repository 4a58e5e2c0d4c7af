// The number of shades of the lighting ramps: a face or vertex of base colour b
// is painted b + 0 ... b + ShadeCount. Each polygon-object scene sets it before
// its first frame.
#pragma once

#include <cstdint>

namespace demo {

extern int16_t ShadeCount;

}  // namespace demo
