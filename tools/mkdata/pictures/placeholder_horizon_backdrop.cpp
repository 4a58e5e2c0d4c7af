/*
 * Paints a 320 x 200 diagonal ramp over entries 193 to 255.
 */
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/placeholder_common.h"

namespace mkdata {

Image MakeHorizonBackdrop() {
  return placeholder::Gradient(320, 200, 193, 63);
}

}  // namespace mkdata
