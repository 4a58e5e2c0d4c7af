// What DemoMain creates and hands on for the whole run.
#pragma once

#include "demo/gfx/image_buffer.h"

namespace demo {

// The 320 x 200 off-screen block that every scene draws into; no palette.
extern ImageBuffer FrameBuffer;
// The interlude pictures, handed to the scenes that show them; empty whenever a
// new picture is read into it.
extern ImageBuffer SharedPicture;

// Every static of the program as a freshly loaded image has it: the module may
// be run again in the same host process.
void ResetProgramState();

}  // namespace demo
