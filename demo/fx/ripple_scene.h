// Water ripples over a picture.
#pragma once

namespace demo {

void RippleScene();

}  // namespace demo
