// Flat-shaded meshes flying past the viewer in front of a picture.
#pragma once

namespace demo {

void FlyingObjectsScene();

}  // namespace demo
