// The texture-mapped torus flying across the screen.
#pragma once

#include "demo/gfx/image_buffer.h"

namespace demo {

// picture's pixel block, if any, is the background; the timeline passes it empty.
void TorusScene(const ImageBuffer& picture);

}  // namespace demo
