/*
 * Paints a 320 x 200 diagonal ramp over entries 100 to 255.
 */
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/placeholder_common.h"

namespace mkdata {

Image MakeClosingPicture() {
  return placeholder::Gradient(320, 200, 100, 156);
}

}  // namespace mkdata
