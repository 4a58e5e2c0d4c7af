// Scenes that are not playing yet: each looks at the keyboard once, as a scene's
// first frame does, and returns, so the timeline around them runs as it will
// with them in place (Esc included).
#include "demo/runtime/abort_key.h"
#include "demo/texobj/torus_scene.h"

namespace demo {

void TorusScene(const ImageBuffer&) {
  PollAbortKey();
}

}  // namespace demo
