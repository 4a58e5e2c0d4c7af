/*
 * Paints a 256 x 256 diagonal ramp through the full palette.
 */
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/placeholder_common.h"

namespace mkdata {

Image MakeRippleTexture() {
  return placeholder::Gradient(256, 256, 0, 256);
}

}  // namespace mkdata
