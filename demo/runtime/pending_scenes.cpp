// Scenes that are not playing yet: each returns at once, so the timeline around
// them runs as it will with them in place.
#include "demo/runtime/scenes.h"

namespace demo {

void OpeningScene() {}
void FlyingObjectsScene() {}
void LandscapeScene() {}
void RippleScene() {}
void AnimatedObjectScene(const ImageBuffer&, AnimatedObjectRun) {}
void TorusScene(const ImageBuffer&) {}

}  // namespace demo
