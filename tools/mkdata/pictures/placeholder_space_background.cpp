/*
 * Paints a 320 x 200 diagonal ramp over entries 110 to 255.
 */
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/placeholder_common.h"

namespace mkdata {

Image MakeSpaceBackground() {
  return placeholder::Gradient(320, 200, 110, 146);
}

}  // namespace mkdata
