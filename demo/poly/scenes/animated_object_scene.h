// A Gouraud-shaded object on its key-frame path in front of a backdrop.
#pragma once

#include "demo/gfx/image_buffer.h"

namespace demo {

// The two call sites of the animated-object scene, each with its own mesh and
// parameter set.
enum class AnimatedObjectRun { kFirst, kSecond };
// picture holds the background whose palette is already in force; read only.
void AnimatedObjectScene(const ImageBuffer& picture, AnimatedObjectRun run);

}  // namespace demo
