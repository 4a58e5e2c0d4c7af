/*
 * Paints a 128-step ramp starting 32 entries later per slide: 2 gives 64.
 */
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/placeholder_common.h"

namespace mkdata {

Image MakeSlide(int n) {
  return placeholder::Gradient(320, 200, 32 * (n % 6), 128);
}

}  // namespace mkdata
