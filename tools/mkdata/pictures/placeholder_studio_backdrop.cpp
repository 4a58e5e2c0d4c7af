/*
 * Paints a 320 x 200 diagonal ramp over entries 160 to 255.
 */
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/placeholder_common.h"

namespace mkdata {

Image MakeStudioBackdrop() {
  return placeholder::Gradient(320, 200, 160, 96);
}

}  // namespace mkdata
