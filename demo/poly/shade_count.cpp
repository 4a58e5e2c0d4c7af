#include "demo/poly/shade_count.h"

namespace demo {

int16_t ShadeCount = 0;

void ResetShadeCount() {
  ShadeCount = 0;
}

}  // namespace demo
