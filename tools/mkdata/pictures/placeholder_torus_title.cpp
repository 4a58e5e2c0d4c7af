/*
 * Paints a 320 x 200 diagonal ramp through the full palette.
 */
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/placeholder_common.h"

namespace mkdata {

Image MakeTorusTitle() {
  return placeholder::Gradient(320, 200, 0, 256);
}

}  // namespace mkdata
