// PCX pictures as the demo reads them: 8 bits per pixel, one plane, run-length
// encoded lines of an even byte count, then the marker 0Ch and the palette.
#pragma once

#include "tools/mkdata/bytes.h"
#include "tools/mkdata/image.h"

namespace mkdata {

// Throws std::invalid_argument for a picture without pixels or with a pixel
// count that does not match its size.
Bytes WritePcx(const Image& image);

}  // namespace mkdata
