/*
 * Ramps over entries 64 to 255, so recolouring 0 to 9 leaves it grey.
 */
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/placeholder_common.h"

namespace mkdata {

Image MakeOpeningPicture() {
  Image image = placeholder::Gradient(256, 256, 64, 192);
  placeholder::SetPanelColours(image);
  return image;
}

}  // namespace mkdata
