// Scenes that are not playing yet: each looks at the keyboard once, as a scene's
// first frame does, and returns, so the timeline around them runs as it will
// with them in place (Esc included).
#include "demo/fx/landscape_scene.h"
#include "demo/fx/ripple_scene.h"
#include "demo/runtime/abort_key.h"

namespace demo {

void LandscapeScene() {
  PollAbortKey();
}
void RippleScene() {
  PollAbortKey();
}

}  // namespace demo
