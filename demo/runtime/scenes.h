// The scenes of the timeline. Each plays to its end and returns; the scenes with
// an animation loop also return early when PollAbortKey reports Esc.
#pragma once

#include "demo/gfx/image_buffer.h"

namespace demo {

void OpeningScene();
void FlyingObjectsScene();
// Loads its picture into SharedPicture and empties it again before returning.
void LandscapeScene();
void RippleScene();

// The two call sites of the animated-object scene, each with its own mesh and
// parameter set.
enum class AnimatedObjectRun { kFirst, kSecond };
// picture holds the background whose palette is already in force; read only.
void AnimatedObjectScene(const ImageBuffer& picture, AnimatedObjectRun run);
// picture's pixel block, if any, is the background; the timeline passes it empty.
void TorusScene(const ImageBuffer& picture);

// The still-picture scenes: the six slides, then the closing picture held 12 s.
void SlideShow();
void EndPicture();

}  // namespace demo
