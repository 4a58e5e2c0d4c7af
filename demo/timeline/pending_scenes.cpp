// Scenes that are not playing yet: each looks at the keyboard once, as a scene's
// first frame does, and returns, so the timeline around them runs as it will
// with them in place (Esc included).
#include "demo/poly/animated_object_scene.h"
#include "demo/poly/flying_objects_scene.h"
#include "demo/runtime/abort_key.h"
#include "demo/texobj/torus_scene.h"

namespace demo {

void FlyingObjectsScene() {
  PollAbortKey();
}
void AnimatedObjectScene(const ImageBuffer&, AnimatedObjectRun) {
  PollAbortKey();
}
void TorusScene(const ImageBuffer&) {
  PollAbortKey();
}

}  // namespace demo
