/*
 * Paints a narrow ramp over entries 0 to 9, then recolours exactly those.
 */
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/pictures/placeholder_common.h"

namespace mkdata {

Image MakePanel() {
  Image image = placeholder::Gradient(32, 200, 0, 10);
  placeholder::SetPanelColours(image);
  return image;
}

}  // namespace mkdata
