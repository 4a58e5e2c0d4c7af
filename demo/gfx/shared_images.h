// The two pixel blocks that DemoMain creates and hands on for the whole run.
#pragma once

#include "demo/gfx/image_buffer.h"

namespace demo {

// The 320 x 200 off-screen block that every scene draws into; no palette.
extern ImageBuffer FrameBuffer;
// The interlude pictures, handed to the scenes that show them; empty whenever a
// new picture is read into it.
extern ImageBuffer SharedPicture;

}  // namespace demo
